// The README's table of error codes and the DIAGNOSTICS section of every built
// manual page give exactly the codes, messages and errno names of the error
// table the runtime reports from, the README and the pages made for Windows
// its Win32 error names, so a change of the table that the documents miss
// fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "list/platform/error_table.h"

namespace {

// What a document says of one code. A README row fills both cause sets, a page only the one for
// its platform.
struct TDocumentedCode {
  std::string Message;
  std::set<std::string> Causes;         // errno names
  std::set<std::string> WindowsCauses;  // Win32 error names
};

// The README and the pages are both read into this shape, so ExpectTheTable can check either.
struct TDocumentedCodes {
  std::map<int, TDocumentedCode> Codes;
  // The documented examples of a system error off the table: errno name and
  // the code said to come of it.
  std::vector<std::pair<std::string, int>> SystemExamples;
  bool HasSystemEntry = false;
  bool HasWindowsSystemEntry = false;
};

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // This does not end the test: an unreadable file comes back as empty text, and the caller's
  // ASSERT_FALSE on the codes stops it.
  EXPECT_TRUE(in) << "cannot read " << path;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Trim(const std::string& text) {
  // Only spaces are cut, so " 2 " becomes "2"; a cell of nothing but spaces becomes empty.
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The closing word boundary keeps Win32 names out: in ERROR_FILE_NOT_FOUND an underscore, itself a
// word character, follows ERROR, so nothing matches.
const std::regex kErrnoName(R"(\bE[A-Z0-9]{2,}\b)");

// Takes the first group where the pattern has one, which drops the README's backticks, and the
// whole match otherwise. A name given twice counts once.
std::set<std::string> ErrnoNames(const std::string& text, const std::regex& pattern) {
  std::set<std::string> names;
  for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
    names.insert((*it)[1].matched ? (*it)[1].str() : (*it)[0].str());
  }
  return names;
}

// The rows of "### Error codes":
//   | 2 | File not found | `ENOENT` | `ERROR_FILE_NOT_FOUND` |
TDocumentedCodes ReadmeCodes(const std::string& text) {
  TDocumentedCodes found;
  bool in_section = false;
  const std::regex backticked("`(E[A-Z0-9]+)`");
  const std::regex windows_name("`(ERROR_[A-Z0-9_]+)`");
  const std::regex example(R"(`(E[A-Z0-9]+)`(?: gives)? ([0-9]+))");
  for (const std::string& line : Lines(text)) {
    if (line.starts_with('#')) {
      // Any other heading, of whatever level, closes the section again.
      in_section = line == "### Error codes";
      continue;
    }
    if (!in_section || !line.starts_with('|')) continue;
    std::vector<std::string> cells;
    // Dropping the leading bar makes cells[0] the code column instead of an empty text.
    std::istringstream row(line.substr(1));
    for (std::string cell; std::getline(row, cell, '|');) cells.push_back(Trim(cell));
    if (cells.size() < 4) continue;
    // A row whose first cell has none of the three forms, such as a separator of dashes, is passed
    // over.
    if (std::regex_match(cells[0], std::regex("[0-9]+"))) {
      const int code = std::stoi(cells[0]);
      // Checked before the assignment below, which would silently replace the earlier row.
      EXPECT_EQ(found.Codes.count(code), 0U) << "README gives code " << code << " twice";
      found.Codes[code] = {cells[1], ErrnoNames(cells[2], backticked),
                           ErrnoNames(cells[3], windows_name)};
    } else if (cells[0] == "n") {
      found.HasWindowsSystemEntry = true;
      EXPECT_EQ(cells[1], "I/O error n");
    } else if (std::regex_match(cells[0], std::regex("1000 \\+ n"))) {
      found.HasSystemEntry = true;
      EXPECT_EQ(cells[1], "I/O error 1000+n");
      // Both "`EPERM` gives 1001" and "`EPERM` 1001" yield the pair EPERM, 1001.
      for (std::sregex_iterator it(cells[2].begin(), cells[2].end(), example), end; it != end;
           ++it) {
        found.SystemExamples.emplace_back((*it)[1].str(), std::stoi((*it)[2].str()));
      }
    }
  }
  return found;
}

// The entries of ".SS Error codes" in a built page:
//   .TP / .B 2 / File not found. / text with .RB ( ENOENT ).
// and the system entry .BI 1000+ e, whose examples pair an errno name with the
// "I/O error N" that follows it. A page made for Windows names Win32 errors
// (.RB ( ERROR_FILE_NOT_FOUND ).) and has the entries .I n and .BI 1000+ n.
TDocumentedCodes PageCodes(const std::string& text, bool windows) {
  const std::regex windows_name(R"(\bERROR_[A-Z0-9_]+\b)");
  TDocumentedCodes found;
  bool in_section = false;
  std::optional<int> code;
  bool system = false;
  bool want_message = false;
  std::string body;
  // Closes the entry under way. Names are searched for only here because an entry's text may run
  // over several lines. With no entry open it merely clears the state, so it can be called at
  // every boundary.
  const auto finish = [&] {
    if (code && windows) {
      found.Codes[*code].WindowsCauses = ErrnoNames(body, windows_name);
    } else if (code) {
      found.Codes[*code].Causes = ErrnoNames(body, kErrnoName);
    } else if (system && !windows) {
      // The two alternatives let one pass meet names and numbers in text order. A number pairs
      // with the nearest name before it: "EPERM, EIO: I/O error 1005" yields only EIO, 1005.
      const std::regex example(R"((E[A-Z0-9]{2,})|I/O error ([0-9]+))");
      std::string name;
      for (std::sregex_iterator it(body.begin(), body.end(), example), end; it != end; ++it) {
        if ((*it)[1].matched) {
          name = (*it)[1].str();
        } else if (!name.empty()) {
          found.SystemExamples.emplace_back(name, std::stoi((*it)[2].str()));
          // Without this, a second number would be paired with the same name again.
          name.clear();
        }
      }
    }
    code.reset();
    system = false;
    body.clear();
  };
  const std::regex code_line(R"(\.B ([0-9]+))");
  std::smatch match;
  for (const std::string& line : Lines(text)) {
    if (line.starts_with(".SS") || line.starts_with(".SH")) {
      // The entry must be closed while its code is still set, as a heading may follow it with no
      // .TP between.
      finish();
      in_section = line == ".SS Error codes";
      continue;
    }
    if (!in_section) continue;
    if (line == ".TP") {
      finish();
      want_message = false;
      continue;
    }
    if (line == ".PP") {  // a page's own paragraph after the list
      finish();
      in_section = false;
      continue;
    }
    // Only the first such line of an entry opens a code; a bold number later in the text falls
    // through to the body.
    if (std::regex_match(line, match, code_line) && !code && !system && body.empty()) {
      code = std::stoi(match[1].str());
      EXPECT_EQ(found.Codes.count(*code), 0U) << "the page gives code " << *code << " twice";
      found.Codes[*code] = {};
      // The line right after the code is the message and is kept out of the body.
      want_message = true;
      continue;
    }
    // From here the lines go to the body. On a Linux page finish looks there for examples; on a
    // Windows page the text is dropped.
    if (line == (windows ? ".BI 1000+ n" : ".BI 1000+ e")) {
      system = found.HasSystemEntry = true;
      continue;
    }
    if (windows && line == ".I n" && !code && !system && body.empty()) {
      system = found.HasWindowsSystemEntry = true;
      continue;
    }
    if (want_message) {
      want_message = false;
      EXPECT_TRUE(line.size() > 1 && line.back() == '.') << "no message line: " << line;
      // The page's full stop is cut, so "File not found." compares as "File not found". For an
      // empty line the length wraps to the largest value, and substr still returns an empty text.
      found.Codes[*code].Message = line.substr(0, line.size() - 1);
      continue;
    }
    // The line break keeps a name at the end of one line from running into the next.
    body += line + '\n';
  }
  // The last entry may have no .TP or heading after it to close it.
  finish();
  return found;
}

// An entry without a message of its own is known by its number: code 105 would read "I/O error
// 105".
std::string TableMessage(const morvu::TErrorEntry& entry) {
  return entry.Message != nullptr ? entry.Message : "I/O error " + std::to_string(entry.Code);
}

// Searches by trying each number, as strerrorname_np only maps numbers to names. An alias such as
// EWOULDBLOCK is not found, because its number comes back as EAGAIN.
std::optional<int> ErrnoByName(const std::string& name) {
  for (int value = 1; value < 200; ++value) {
    const char* known = strerrorname_np(value);
    if (known != nullptr && name == known) return value;
  }
  return std::nullopt;
}

// As a set, the names compare equal whatever their order in the table or the document.
std::set<std::string> Names(std::span<const morvu::TSystemCause> causes) {
  std::set<std::string> names;
  for (const morvu::TSystemCause& cause : causes) names.insert(cause.Name);
  return names;
}

// Checks the errno names when `linux`, the Win32 names when `windows`.
void ExpectTheTable(const TDocumentedCodes& documented, const std::string& where, bool linux,
                    bool windows) {
  // Gathers the errno names that have a code in the table, for the check of the system examples at
  // the end.
  std::set<std::string> tabled_causes;
  for (const morvu::TErrorEntry& entry : morvu::kErrorTable) {
    SCOPED_TRACE(where + ", code " + std::to_string(entry.Code));
    const auto it = documented.Codes.find(entry.Code);
    if (it == documented.Codes.end()) {
      ADD_FAILURE() << "the code is missing";
      // Goes on to the next entry, so one run reports all the missing codes.
      continue;
    }
    EXPECT_EQ(it->second.Message, TableMessage(entry));
    std::set<std::string> causes = Names(entry.LinuxCauses);
    if (linux) {
      EXPECT_EQ(it->second.Causes, causes) << "errno names differ";
    }
    if (windows) {
      EXPECT_EQ(it->second.WindowsCauses, Names(entry.WindowsCauses)) << "Win32 names differ";
    }
    tabled_causes.insert(causes.begin(), causes.end());
  }
  // The loop above finds codes the document lacks; this one finds codes it has beyond the table.
  for (const auto& [code, text] : documented.Codes) {
    const bool tabled =
        std::any_of(morvu::kErrorTable.begin(), morvu::kErrorTable.end(),
                    [code = code](const auto& entry) { return entry.Code == code; });
    EXPECT_TRUE(tabled) << where << " gives code " << code << " (" << text.Message
                        << "), which the error table lacks";
  }

  SCOPED_TRACE(where + ", system errors");
  EXPECT_TRUE(documented.HasSystemEntry) << "no entry for 1000 + errno";
  if (windows) {
    EXPECT_TRUE(documented.HasWindowsSystemEntry) << "no entry n for a Win32 error n";
  }
  for (const auto& [name, code] : documented.SystemExamples) {
    const std::optional<int> value = ErrnoByName(name);
    // Must stop here, since the next check reads the value. The return leaves only this function,
    // and later examples go unchecked.
    ASSERT_TRUE(value) << name << " is no errno name";
    EXPECT_EQ(code, morvu::kSystemCodeBase + *value) << name;
    // An errno listed in the table has its own code, so it cannot serve as an example of the
    // general rule.
    EXPECT_EQ(tabled_causes.count(name), 0U) << name << " has a code of its own in the table";
  }
}

TEST(ErrorCodesInTheReadme, AreTheErrorTable) {
  const TDocumentedCodes codes = ReadmeCodes(ReadText(MORVU_README));
  // Stops with one clear message instead of a failure for each entry of the table.
  ASSERT_FALSE(codes.Codes.empty()) << "no table under ### Error codes in " << MORVU_README;
  ExpectTheTable(codes, "README.md", true, true);
}

// Splits the names at white space; each one becomes a test parameter and the stem of a page's file
// name.
std::vector<std::string> Programs() {
  std::vector<std::string> programs;
  std::istringstream list(MORVU_PROGRAMS);
  for (std::string name; list >> name;) programs.push_back(name);
  return programs;
}

class ErrorCodesInThePage : public testing::TestWithParam<std::string> {};

TEST_P(ErrorCodesInThePage, AreTheErrorTable) {
  const std::string page = std::string(MORVU_PAGE_DIR) + "/" + GetParam() + ".1";
  const TDocumentedCodes codes = PageCodes(ReadText(page), false);
  ASSERT_FALSE(codes.Codes.empty()) << "no section Error codes in " << page;
  ExpectTheTable(codes, GetParam() + "(1)", true, false);
}

// The errno names are not compared here, because PageCodes leaves Causes empty for a Windows page.
TEST_P(ErrorCodesInThePage, AreTheErrorTableInThePageForWindows) {
  const std::string page = std::string(MORVU_PAGE_DIR) + "/windows/" + GetParam() + ".1";
  const TDocumentedCodes codes = PageCodes(ReadText(page), true);
  ASSERT_FALSE(codes.Codes.empty()) << "no section Error codes in " << page;
  ExpectTheTable(codes, GetParam() + "(1) for Windows", false, true);
}

// The program's name is the test's suffix, so it may hold only letters, digits and underscores and
// must be unique.
INSTANTIATE_TEST_SUITE_P(Pages, ErrorCodesInThePage, testing::ValuesIn(Programs()),
                         [](const testing::TestParamInfo<std::string>& page) {
                           return page.param;
                         });

}  // namespace
