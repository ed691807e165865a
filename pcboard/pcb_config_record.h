// The record of PCBOARD.DAT, PCBoard's main configuration file: one value per
// line in a fixed order, 198 lines for version 14.5 and 68 more for version
// 15.0. The reader (pcb_config.h) fills it once into the library state.
#pragma once

#include <cstdint>

// The line table: X(line, kind, size, field), in file order.
//   Text       NUL-terminated text of `size` bytes (at most size - 1 characters)
//   Int        16-bit signed decimal
//   Int8       low 8 bits of an Int
//   Long       32-bit signed decimal
//   Flag       true only for the number -1
//   Hex        16-bit unsigned, hexadecimal digits of the line, others skipped
//   Letter     'Y' for -1, 'A' for 1, 'N' otherwise
//   IntArray   `size` consecutive Int lines from `line` on
//   Int8Array  `size` consecutive Int8 lines from `line` on
//   Ignored    a line that is read and not kept
// Unnamed lines are kept under the name of their line (Line2 for line 2).
// Lines 199 on are read only when Version contains "15.0".
#define PCB_CONFIG_LINES(X)                                                \
  X(1, Text, 52, Version) /* must contain 14.5 or 15.0 */                  \
  X(2, Text, 16, Line2)                                                    \
  X(3, Text, 14, Line3)                                                    \
  X(4, Flag, 0, Line4)                                                     \
  X(5, Flag, 0, Line5)                                                     \
  X(6, IntArray, 18, Line6) /* lines 6-23 */                               \
  X(24, Text, 32, Line24)                                                  \
  X(25, Text, 32, Line25)                                                  \
  X(26, Text, 32, Line26)                                                  \
  X(27, Text, 32, PcbTextDir) /* prefix of the prompt file PCBTEXT */      \
  X(28, Text, 32, Line28)                                                  \
  X(29, Text, 32, Line29)                                                  \
  X(30, Text, 32, CallerLogFile)      /* caller log path */                \
  X(31, Text, 32, ConferenceDataFile) /* conference files, no extension */ \
  X(32, Text, 32, Line32)                                                  \
  X(33, Text, 32, Line33)                                                  \
  X(34, Text, 32, Line34)                                                  \
  X(35, Text, 32, Line35)                                                  \
  X(36, Text, 32, Line36)                                                  \
  X(37, Text, 32, Line37)                                                  \
  X(38, Text, 32, Line38)                                                  \
  X(39, Text, 32, Line39)                                                  \
  X(40, Text, 32, Line40)                                                  \
  X(41, Text, 32, Line41)                                                  \
  X(42, Text, 32, Line42)                                                  \
  X(43, Text, 32, Line43)                                                  \
  X(44, Text, 32, Line44)                                                  \
  X(45, Text, 32, Line45)                                                  \
  X(46, Text, 32, Line46)                                                  \
  X(47, Text, 32, Line47)                                                  \
  X(48, Text, 32, Line48)                                                  \
  X(49, Text, 32, PcbmlDatFile) /* path of PCBML.DAT */                    \
  X(50, Text, 32, Line50)                                                  \
  X(51, Int8, 0, Line51)                                                   \
  X(52, Text, 8, ComPortName) /* serial port name, e.g. COM1: */           \
  X(53, Long, 0, ComBaudRate) /* serial port opening speed */              \
  X(54, Flag, 0, Line54)                                                   \
  X(55, Text, 42, Line55)                                                  \
  X(56, Text, 32, Line56)                                                  \
  X(57, Flag, 0, Line57)                                                   \
  X(58, Flag, 0, Line58)                                                   \
  X(59, Flag, 0, Line59)                                                   \
  X(60, Flag, 0, Line60)                                                   \
  X(61, Flag, 0, Line61)                                                   \
  X(62, Flag, 0, Line62)                                                   \
  X(63, Flag, 0, Line63)                                                   \
  X(64, Flag, 0, Line64)                                                   \
  X(65, Flag, 0, Line65)                                                   \
  X(66, Text, 6, Line66)                                                   \
  X(67, Text, 6, Line67)                                                   \
  X(68, Flag, 0, Line68)                                                   \
  X(69, Flag, 0, Line69)                                                   \
  X(70, Flag, 0, Line70)                                                   \
  X(71, Flag, 0, Line71)                                                   \
  X(72, Flag, 0, Line72)                                                   \
  X(73, Flag, 0, Line73)                                                   \
  X(74, Flag, 0, Line74)                                                   \
  X(75, Flag, 0, Line75)                                                   \
  X(76, Flag, 0, Line76)                                                   \
  X(77, Flag, 0, Line77)                                                   \
  X(78, Flag, 0, Line78)                                                   \
  X(79, Flag, 0, Line79)                                                   \
  X(80, Flag, 0, Line80)                                                   \
  X(81, Flag, 0, Line81)                                                   \
  X(82, Flag, 0, Line82)                                                   \
  X(83, Flag, 0, Line83)                                                   \
  X(84, Flag, 0, Line84)                                                   \
  X(85, Flag, 0, Line85)                                                   \
  X(86, Flag, 0, Line86)                                                   \
  X(87, Letter, 0, Line87)                                                 \
  X(88, Flag, 0, Line88)                                                   \
  X(89, Int8, 0, Line89)                                                   \
  X(90, Flag, 0, NetworkNode)     /* caller log name gets NodeNumber */    \
  X(91, Int, 0, NodeNumber)       /* this node's number */                 \
  X(92, Int8, 0, BusyFileSeconds) /* how long a busy file is retried */    \
  X(93, Int8, 0, Line93)                                                   \
  X(94, Text, 66, Line94)                                                  \
  X(95, Text, 32, Line95)                                                  \
  X(96, Text, 5, Line96) /* leading dots removed */                        \
  X(97, Text, 62, Line97)                                                  \
  X(98, Text, 62, Line98)                                                  \
  X(99, Text, 62, Line99)                                                  \
  X(100, Text, 62, Line100)                                                \
  X(101, Text, 62, Line101)                                                \
  X(102, Text, 62, Line102)                                                \
  X(103, Text, 62, Line103)                                                \
  X(104, Text, 62, Line104)                                                \
  X(105, Text, 62, Line105)                                                \
  X(106, Text, 62, Line106)                                                \
  X(107, Ignored, 0, Line107)                                              \
  X(108, Int, 0, HighestConference) /* highest conference number */        \
  X(109, Int, 0, Line109)                                                  \
  X(110, Int8, 0, Line110)                                                 \
  X(111, Int8, 0, Line111)                                                 \
  X(112, Flag, 0, Line112)                                                 \
  X(113, Text, 8, Line113)                                                 \
  X(114, Int8, 0, Line114)                                                 \
  X(115, Flag, 0, Line115)                                                 \
  X(116, Flag, 0, Line116)                                                 \
  X(117, Int8, 0, Line117)                                                 \
  X(118, Flag, 0, Line118)                                                 \
  X(119, Int8, 0, PrinterPort) /* printer port, 1 = first */               \
  X(120, Int, 0, Line120)                                                  \
  X(121, Int8Array, 33, Line121) /* lines 121-153 */                       \
  X(154, Text, 32, Line154)                                                \
  X(155, Long, 0, Line155)                                                 \
  X(156, Int, 0, Line156)                                                  \
  X(157, Int8, 0, Line157)                                                 \
  X(158, Int8, 0, ComIrq)        /* serial port interrupt line */          \
  X(159, Hex, 0, ComBaseAddress) /* serial port I/O base address */        \
  X(160, Flag, 0, Line160)                                                 \
  X(161, Int, 0, Line161)                                                  \
  X(162, Flag, 0, Line162)                                                 \
  X(163, Flag, 0, Line163)                                                 \
  X(164, Int, 0, Line164)                                                  \
  X(165, Flag, 0, Line165)                                                 \
  X(166, Flag, 0, Line166)                                                 \
  X(167, Flag, 0, Line167)                                                 \
  X(168, Flag, 0, CallerLogFlush) /* log records through a dup handle */   \
  X(169, Int, 0, Line169)                                                  \
  X(170, Int, 0, Line170)                                                  \
  X(171, Int, 0, Line171)                                                  \
  X(172, Int8, 0, Line172)                                                 \
  X(173, Int, 0, Line173)                                                  \
  X(174, Int8, 0, Line174)                                                 \
  X(175, Flag, 0, Line175)                                                 \
  X(176, Flag, 0, Line176)                                                 \
  X(177, Int, 0, Line177)                                                  \
  X(178, Flag, 0, Line178)                                                 \
  X(179, Text, 32, Line179)                                                \
  X(180, Text, 32, Line180)                                                \
  X(181, Flag, 0, Line181)                                                 \
  X(182, Int, 0, Line182)                                                  \
  X(183, Flag, 0, Line183)                                                 \
  X(184, Int8, 0, Line184)                                                 \
  X(185, Int8, 0, Line185)                                                 \
  X(186, Text, 9, Line186)                                                 \
  X(187, Flag, 0, Line187)                                                 \
  X(188, Flag, 0, Line188)                                                 \
  X(189, Text, 6, Line189)                                                 \
  X(190, Text, 6, Line190)                                                 \
  X(191, Flag, 0, Line191)                                                 \
  X(192, Flag, 0, Line192)                                                 \
  X(193, Flag, 0, Line193)                                                 \
  X(194, Flag, 0, Line194)                                                 \
  X(195, Flag, 0, Line195)                                                 \
  X(196, Flag, 0, Line196)                                                 \
  X(197, Flag, 0, Line197)                                                 \
  X(198, Int8, 0, Line198)                                                 \
  X(199, Text, 32, Line199) /* version 15.0 from here on */                \
  X(200, Text, 33, Line200)                                                \
  X(201, Text, 33, Line201)                                                \
  X(202, Text, 33, Line202)                                                \
  X(203, Text, 27, Line203)                                                \
  X(204, Text, 33, Line204)                                                \
  X(205, Flag, 0, Line205)                                                 \
  X(206, Flag, 0, Line206)                                                 \
  X(207, Flag, 0, Line207)                                                 \
  X(208, Flag, 0, Line208)                                                 \
  X(209, Flag, 0, Line209)                                                 \
  X(210, Flag, 0, Line210)                                                 \
  X(211, Flag, 0, Line211)                                                 \
  X(212, Flag, 0, Line212)                                                 \
  X(213, Flag, 0, Line213)                                                 \
  X(214, Flag, 0, Line214)                                                 \
  X(215, Flag, 0, Line215)                                                 \
  X(216, Flag, 0, Line216)                                                 \
  X(217, Flag, 0, Line217)                                                 \
  X(218, Flag, 0, Line218)                                                 \
  X(219, Flag, 0, Line219)                                                 \
  X(220, Int, 0, Line220)                                                  \
  X(221, Int, 0, Line221)                                                  \
  X(222, Int8, 0, Line222)                                                 \
  X(223, Int8, 0, Line223)                                                 \
  X(224, Int8, 0, Line224)                                                 \
  X(225, Int8, 0, Line225)                                                 \
  X(226, Int8, 0, Line226)                                                 \
  X(227, Int8, 0, Line227)                                                 \
  X(228, Int8, 0, Line228)                                                 \
  X(229, Text, 61, Line229)                                                \
  X(230, Text, 33, Line230)                                                \
  X(231, Text, 33, Line231)                                                \
  X(232, Text, 32, Line232)                                                \
  X(233, Flag, 0, Line233)                                                 \
  X(234, IntArray, 8, Line234)         /* lines 234-241 */                 \
  X(242, Int, 0, ShellEnvironmentSize) /* /e: size of the shell, 0 none */ \
  X(243, Int8, 0, Line243)                                                 \
  X(244, Text, 33, Line244)                                                \
  X(245, Flag, 0, Line245)                                                 \
  X(246, Text, 33, Line246)                                                \
  X(247, Text, 33, Line247)                                                \
  X(248, Flag, 0, Line248)                                                 \
  X(249, Text, 32, Line249)                                                \
  X(250, Text, 32, Line250)                                                \
  X(251, Text, 9, Line251)                                                 \
  X(252, Text, 32, Line252)                                                \
  X(253, Int, 0, Line253)                                                  \
  X(254, Int, 0, Line254)                                                  \
  X(255, Flag, 0, Line255)                                                 \
  X(256, Flag, 0, Line256)                                                 \
  X(257, Flag, 0, Line257)                                                 \
  X(258, Text, 32, Line258)                                                \
  X(259, Flag, 0, Line259)                                                 \
  X(260, Flag, 0, Line260)                                                 \
  X(261, Int, 0, Line261)                                                  \
  X(262, Int, 0, Line262)                                                  \
  X(263, Flag, 0, Line263)                                                 \
  X(264, Flag, 0, Line264)                                                 \
  X(265, Int8, 0, Line265)                                                 \
  X(266, Int8, 0, Line266)

// The size comes from the table and counts the closing NUL, so X(66, Text, 6, Line66) becomes char
// Line66[6] and holds at most 5 characters. The text is stored inside the record, with no pointer
// to own or free. Code that copies such a field elsewhere needs a buffer of at least the same
// size. Each macro of this group brings its own semicolon, because the rows of the table are
// separated by nothing but blanks; a row whose macro lacked it would run into the next member.
#define PCB_CONFIG_FIELD_Text(size, name) char name[size];
// The size column is 0 for this kind and is not used. The value is signed and 16 bits wide, so a
// larger number on the line wraps instead of being capped: 65535 is held as -1, and 123456789
// leaves 52501 in the low 16 bits, which reads as -13035. A setting that may pass 32767 needs the
// kind Long.
#define PCB_CONFIG_FIELD_Int(size, name) int16_t name;
// Unsigned, although the line itself may carry a sign: only the low byte is kept, so 300 becomes
// 300 - 256 = 44 and -1 becomes 255. Comparing such a field with -1 is therefore never true; 255
// is the value to look for. As uint8_t is a character type on the usual platforms, a stream prints
// the field as a character unless it is converted to int first.
#define PCB_CONFIG_FIELD_Int8(size, name) uint8_t name;
#define PCB_CONFIG_FIELD_Long(size, name) int32_t name;
// The stored bool follows the rule of the file, where -1 stands for true, and not the C rule that
// every number other than 0 is true. A line holding 1 therefore gives false, just as 0, an empty
// line or a letter does. A line beyond the end of the file gives false as well, so a short file
// leaves its missing flags off. Whoever writes such a line must put -1 there to switch it on.
#define PCB_CONFIG_FIELD_Flag(size, name) bool name;
#define PCB_CONFIG_FIELD_Hex(size, name) uint16_t name;
// One character, not a text: it has no closing NUL and must not be handed to strcmp or printed
// with %s. After loading it holds one of Y, A and N, and a missing line gives N, because the
// number then reads as 0. Before loading it is the zero byte, which is none of the three, so code
// that runs that early can't take the field for an N.
#define PCB_CONFIG_FIELD_Letter(size, name) char name;
#define PCB_CONFIG_FIELD_IntArray(size, name) int16_t name[size];
#define PCB_CONFIG_FIELD_Int8Array(size, name) uint8_t name[size];
#define PCB_CONFIG_FIELD_Ignored(size, name)
// Turns one row into one member by pasting the kind onto the macro name: X(30, Text, 32,
// CallerLogFile) becomes PCB_CONFIG_FIELD_Text(32, CallerLogFile) and then char CallerLogFile[32].
// The line number is dropped, since the order of the rows alone fixes the order of the members. A
// new kind needs its own macro in the group above, and equally in each other expansion of the
// table, such as the PUT_ and CHECK_ macros of the tests; a kind without one fails to compile.
#define PCB_CONFIG_DECLARE(line, kind, size, name) PCB_CONFIG_FIELD_##kind(size, name)

// Every line of PCBOARD.DAT, one field per line (see the table above).
// All zero (texts empty, numbers 0, flags false) before loading.
struct PcbConfig {
  // Expands the whole table here, so the members stand in file order and a new row adds its field
  // without an edit to the struct. Two rows with the same name do not compile. Every member is a
  // plain number, character, bool or array of these, so a record may be cleared with memset; a
  // member with a constructor, such as std::string, would break that. The struct gives its members
  // no initial values, so a local PcbConfig holds garbage until it is cleared. The zero state
  // belongs to the record in PcbState().
  PCB_CONFIG_LINES(PCB_CONFIG_DECLARE)
};
