/*
 * Compares a VBBS user record with the PCBoard record made from it and describes, in text for a
 * report, the values that did not carry over whole. FindChangedValues looks at one user alone and
 * needs the finished PCBoard record, since several messages quote what was written.
 * FindDuplicateName looks across users through a NamesSeen that the caller keeps for the whole
 * run, so users have to be passed in file order. Both return changes tagged with a ChangeKind;
 * ChangeWarningLine frames one as a warning, and ChangeCountTexts turns totals per kind into
 * summary phrases.
 */
#include "userxfer/changed_values.h"

#include <cstring>
#include <string_view>

#include "settings/text_tools.h"
#include "userxfer/expiration.h"
#include "userxfer/field_text.h"

namespace userxfer {

namespace {

using texttools::FieldText;
using texttools::TrimTrailingBlanks;

std::string Quoted(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    // Control characters, line breaks included, would break up the one-line message. Bytes from
    // 0x80 up are replaced too, whether char is signed (then they are below 0x20) or unsigned
    // (then above 0x7E).
    if (c < 0x20 || c > 0x7E) c = '?';
  }
  return "\"" + shown + "\"";
}

std::string UserText(int userNumber) { return "user " + std::to_string(userNumber) + ": "; }

// Adds the change of a text that its field of width cuts: read is the VBBS
// text, written the field as written.
void CheckCut(std::vector<ChangedValue>* changes, ChangeKind kind, int userNumber, const char* what,
              std::string_view read, std::string_view written, std::size_t width) {
  // Blanks at the end are no loss: a name of 25 characters followed by five blanks is not reported
  // for a field of 25.
  read = TrimTrailingBlanks(read);
  if (read.size() <= width) return;
  changes->push_back({kind, UserText(userNumber) + what + " " + Quoted(read) + " is longer than " +
                                std::to_string(width) + " characters: written as " +
                                Quoted(TrimTrailingBlanks(written))});
}

// Counted texts of each kind: one, many.
struct KindText {
  const char* one;
  const char* many;
};
// Indexed by the value of ChangeKind, so the entries must stand in the order of that enumeration.
constexpr KindText kKindTexts[] = {
    {"name cut to 25 characters", "names cut to 25 characters"},
    {"alias cut to 25 characters", "aliases cut to 25 characters"},
    {"city cut to its field", "cities cut to their field"},
    {"password cut to 8 characters", "passwords cut to 8 characters"},
    {"security level outside 0 to 255", "security levels outside 0 to 255"},
    {"expiration date not in the date format", "expiration dates not in the date format"},
    {"empty real name", "empty real names"},
    {"name of an earlier user", "names of earlier users"},
};
// Stops the build when a kind is added without its texts; it checks the number of entries, not
// their order.
static_assert(std::size(kKindTexts) == static_cast<std::size_t>(ChangeKind::kCount));

}  // namespace

// Returns one entry per change, so a user can have several, or none when everything fits. Neither
// record is modified.
std::vector<ChangedValue> FindChangedValues(int userNumber, const VBBSUserRecord& record,
                                            const PcbUserRecord& pcbRecord,
                                            const UserConversion& conversion,
                                            const char* dateFormat, bool dateNotADate) {
  std::vector<ChangedValue> changes;
  const std::string_view realName = FieldText(record.realName, sizeof record.realName);
  // CheckCut below stays silent for such a name, as its trimmed length is 0, so an empty name
  // gives just this one message.
  if (TrimTrailingBlanks(realName).empty()) {
    changes.push_back({ChangeKind::kEmptyName, UserText(userNumber) +
                                                   "the real name is empty: written as blanks, and "
                                                   "PCBoard logs users in by name"});
  }
  CheckCut(&changes, ChangeKind::kName, userNumber, "name", realName,
           std::string_view(pcbRecord.name, sizeof pcbRecord.name), sizeof pcbRecord.name);
  // USERS.INF keeps the alias in 25 characters, in capitals.
  std::string alias(TrimTrailingBlanks(FieldText(record.alias, sizeof record.alias)));
  // Raised to capitals before the check so that the message shows the alias as it is kept; the
  // length stays the same.
  for (char& c : alias) c = texttools::UpperAscii(c);
  CheckCut(&changes, ChangeKind::kAlias, userNumber, "alias", alias,
           std::string_view(alias).substr(0, 25), 25);
  // USERS holds city and state joined in 24 characters.
  VBBSUserRecord joined = record;
  // Joins on a copy, because the message below still quotes the city and state as they were read.
  // The length that counts is the joined one: a city that fits alone can be reported because of
  // its state.
  JoinCityState(joined.city, joined.state);
  if (TrimTrailingBlanks(FieldText(joined.city, sizeof joined.city)).size() >
      sizeof pcbRecord.city) {
    changes.push_back(
        {ChangeKind::kCity,
         UserText(userNumber) + "city " +
             Quoted(TrimTrailingBlanks(FieldText(record.city, sizeof record.city))) +
             " and state " +
             Quoted(TrimTrailingBlanks(FieldText(record.state, sizeof record.state))) +
             " are longer than the 24 characters of their field: written as " +
             Quoted(TrimTrailingBlanks(std::string_view(pcbRecord.city, sizeof pcbRecord.city)))});
  }
  // The password itself is not shown: the report is a file others may read.
  const std::string_view password =
      TrimTrailingBlanks(FieldText(record.password, sizeof record.password));
  // Only the length is checked: a password of exactly 8 characters or fewer is not reported, even
  // if capitals alter it.
  if (password.size() > 8) {
    changes.push_back({ChangeKind::kPassword,
                       UserText(userNumber) + "the password of " + std::to_string(password.size()) +
                           " characters is longer than 8: its first 8 are written, in capitals"});
  }
  // 0 and 255 themselves pass; 256 or -1 is reported. The level written is quoted from the PCBoard
  // record rather than worked out here again.
  if (record.securityLevel < 0 || record.securityLevel > 255) {
    changes.push_back({ChangeKind::kSecurityLevel, UserText(userNumber) + "security level " +
                                                       std::to_string(record.securityLevel) +
                                                       " is outside 0 to 255: written "
                                                       "as " +
                                                       std::to_string(pcbRecord.securityLevel)});
  }
  // An extraNumber of 0 means that there is no Extra field to check, and dateNotADate switches
  // this check off.
  if (conversion.extraNumber != 0 && !dateNotADate) {
    const char* extra = VBBSUserExtra(record, conversion.extraNumber);
    // Counts the bytes from the Extra field to the end of the record, which gives FitsDateFormat a
    // bound that keeps its reading inside the record.
    const std::size_t available =
        sizeof record - static_cast<std::size_t>(extra - reinterpret_cast<const char*>(&record));
    if (!FitsDateFormat(dateFormat, conversion.layout, extra, available)) {
      changes.push_back(
          {ChangeKind::kDateFormat, UserText(userNumber) + "expiration date " +
                                        Quoted(PrintableFieldText(extra, kExtraFieldWidth)) +
                                        " does not stand as the format " + dateFormat +
                                        " lays it out: written as " +
                                        std::string(pcbRecord.expirationDate, 6)});
    }
  }
  return changes;
}

std::vector<ChangedValue> FindDuplicateName(NamesSeen& names, int userNumber,
                                            const PcbUserRecord& pcbRecord) {
  // Compares names as written, after any cut: two long VBBS names that differ only beyond the
  // width of the PCBoard field count as the same here.
  const std::string name(
      TrimTrailingBlanks(std::string_view(pcbRecord.name, sizeof pcbRecord.name)));
  // Blank names are not remembered, so they never count as duplicates of each other;
  // FindChangedValues reports empty real names.
  if (name.empty()) return {};
  // emplace leaves an existing entry alone, so the map keeps the first user of a name: if users 3,
  // 7 and 9 share one, the messages for 7 and 9 both point to 3.
  const auto [seen, added] = names.firstUser.emplace(name, userNumber);
  if (added) return {};
  return {{ChangeKind::kDuplicateName, UserText(userNumber) + "name " + Quoted(name) +
                                           " is that of user " + std::to_string(seen->second) +
                                           ": PCBoard logs users in by name, so user " +
                                           std::to_string(userNumber) + " cannot log in"}};
}

std::string ChangeWarningLine(const ChangedValue& change) {
  return "\n *** Warning,  " + change.text + " *** \n";
}

std::vector<std::string> ChangeCountTexts(const ChangeCounts& counts) {
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    // Kinds that did not occur are left out, so the result is empty when nothing changed. Counts
    // of 1 and 3 in the first two places give "1 name cut to 25 characters" and "3 aliases cut to
    // 25 characters".
    if (counts[i] == 0) continue;
    texts.push_back(std::to_string(counts[i]) + " " +
                    (counts[i] == 1 ? kKindTexts[i].one : kKindTexts[i].many));
  }
  return texts;
}

}  // namespace userxfer
