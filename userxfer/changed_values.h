// What the conversion of one user changes of the VBBS data: each value cut
// to its PCBoard field, clamped or written otherwise, for the report's
// warning lines and the summary's counts.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "userxfer/user_record.h"
#include "vbbsdata/vbbsdata.h"

namespace userxfer {

// The kinds of change, counted apart in the summary.
enum class ChangeKind {
  kName,           // the real name cut to 25 characters
  kAlias,          // the alias cut to 25 characters (USERS.INF)
  kCity,           // city and state cut to their field
  kPassword,       // the password cut to 8 characters
  kSecurityLevel,  // a level outside 0 to 255, clamped
  kDateFormat,     // an expiration date that does not stand as the format lays it out
  kEmptyName,      // no real name
  kDuplicateName,  // a name an earlier user has: this one cannot log in
  kCount
};

// One changed value: its kind and the warning's text (without the report's
// frame), e.g. "user 3: name \"...\" is longer than 25 characters: written
// as \"...\"".
struct ChangedValue {
  ChangeKind kind;
  std::string text;
};

// Returns the changes of user userNumber: record as read, pcbRecord as
// converted with conversion and dateFormat (the DateFormat the layout was
// made from). An expiration date that is not a date is not among them: it
// has its own warning.
std::vector<ChangedValue> FindChangedValues(int userNumber, const VBBSUserRecord& record,
                                            const PcbUserRecord& pcbRecord,
                                            const UserConversion& conversion,
                                            const char* dateFormat, bool dateNotADate);

// The names of a run's users as written, to find two alike.
struct NamesSeen {
  std::map<std::string, int> firstUser;  // name as written (trimmed) -> its first user
};

// Returns the change when pcbRecord's name is that of an earlier user of
// names (and notes it otherwise); empty names are not compared.
std::vector<ChangedValue> FindDuplicateName(NamesSeen& names, int userNumber,
                                            const PcbUserRecord& pcbRecord);

// Returns the report's warning line of a change: "\n *** Warning,  ... *** \n".
std::string ChangeWarningLine(const ChangedValue& change);

// Counts of each kind of change.
using ChangeCounts = std::array<int, static_cast<std::size_t>(ChangeKind::kCount)>;

// Returns one summary text per kind counted ("2 names cut to 25
// characters"), in the order of ChangeKind.
std::vector<std::string> ChangeCountTexts(const ChangeCounts& counts);

}  // namespace userxfer
