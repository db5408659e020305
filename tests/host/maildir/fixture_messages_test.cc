// Every fixture message read as the host reads it: kind, decoded subject,
// body and HTML body, and the sender.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "host/maildir/message_parser.h"
#include "platform/text.h"

namespace qz::host::maildir {
namespace {

// Built from QZ_SOURCE_DIR, so the fixtures do not have to lie in the directory the test is
// started from.
std::string Fixture(const std::string& name) {
  return std::string(QZ_SOURCE_DIR) + "/tests/fixtures/" + name;
}

// The file and the folder kind go in, the rest is what must come out. Subject, address and name
// are compared exactly, body and HTML by a part they contain. A nullptr leaves a field unchecked,
// while "" demands that it is empty.
struct Case {
  const char* file;
  FolderKind folder;
  ItemKind kind;
  const char* subject;  // exact, or nullptr to skip
  const char* body;     // a part the body must contain ("" = body empty)
  const char* html;     // a part the HTML body must contain ("" = empty)
  const char* address;
  const char* name;
};

// googletest finds this by its name and argument types and shows the file name for a failing case
// instead of the bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.file; }

class FixtureMessages : public testing::TestWithParam<Case> {};

TEST_P(FixtureMessages, AreReadAsExpected) {
  const Case& c = GetParam();
  ParsedMessage m;
  ASSERT_EQ(ParseMessageFile(Fixture(c.file), c.folder, m), 0);
  EXPECT_EQ(m.kind, c.kind);
  // Checked for every case, also where the expected fields are nullptr. For broken/garbage.bin
  // this, the return value and the kind are the whole test.
  for (const std::string* text :
       {&m.subject, &m.body, &m.html_body, &m.sender_address, &m.sender_name, &m.contact_email}) {
    EXPECT_TRUE(IsValidUtf8(*text)) << *text;
  }
  if (c.subject) {
    EXPECT_EQ(m.subject, c.subject);
  }
  if (c.body) {
    // The empty text needs its own branch: find("") succeeds in any string, so a body that should
    // be empty would pass whatever it held.
    if (*c.body) {
      EXPECT_NE(m.body.find(c.body), std::string::npos) << m.body;
    } else {
      EXPECT_EQ(m.body, "");
    }
  }
  if (c.html) {
    if (*c.html) {
      EXPECT_NE(m.html_body.find(c.html), std::string::npos) << m.html_body;
    } else {
      EXPECT_EQ(m.html_body, "");
    }
  }
  if (c.address) {
    EXPECT_EQ(m.sender_address, c.address);
  }
  if (c.name) {
    EXPECT_EQ(m.sender_name, c.name);
  }
}

constexpr FolderKind kMail = FolderKind::kMail;

// The kind depends on the folder as well as on the file. contact.vcf is a contact in a contacts
// folder but kOther in a mail folder, and plain.eml is mail in a mail folder but kOther among
// contacts or in a calendar. In html-only.eml the body stays "": no text is made up from the HTML.
INSTANTIATE_TEST_SUITE_P(
    Normal, FixtureMessages,
    testing::Values(
        Case{"normal/plain.eml", kMail, ItemKind::kMail, "Lunch on Thursday",
             "are we still on for lunch on Thursday?", "", "anna.berg@example.org", "Anna Berg"},
        Case{"normal/quoted-printable.eml", kMail, ItemKind::kMail, "Menu",
             "Le café est prêt à midi. Voilà le menu complet pour la réunion de jeudi, avec une "
             "très longue ligne",
             "", "elodie@example.fr", "Élodie Martin"},
        Case{"normal/base64.eml", kMail, ItemKind::kMail, "Invoice 2024-117",
             "Your invoice 2024-117 is attached as plain text", "", "billing@shop.example.com", ""},
        Case{"normal/alternative.eml", kMail, ItemKind::kMail, "This week in gardening",
             "Plant your tomatoes after the last frost.", "<b>tomatoes</b>",
             "news@letters.example.com", "Newsletter"},
        Case{"normal/nested.eml", kMail, ItemKind::kMail, "Minutes and slides",
             "The minutes of today's meeting are below", "<p>The minutes", "tom@example.net",
             "Tom Keller"},
        Case{"normal/html-only.eml", kMail, ItemKind::kMail, "You have been selected", "",
             "Claim your FREE prize now \u2013 click here.", "winner@prizes.example.biz",
             "Prize Center"},
        Case{"normal/delivery-report.eml", kMail, ItemKind::kOther, nullptr, nullptr, nullptr,
             nullptr, nullptr},
        Case{"normal/meeting-request.eml", kMail, ItemKind::kOther, nullptr, nullptr, nullptr,
             nullptr, nullptr},
        Case{"normal/contact.vcf", FolderKind::kContacts, ItemKind::kContact, nullptr, nullptr,
             nullptr, nullptr, nullptr},
        Case{"normal/contact.vcf", kMail, ItemKind::kOther, nullptr, nullptr, nullptr, nullptr,
             nullptr},
        Case{"normal/plain.eml", FolderKind::kContacts, ItemKind::kOther, nullptr, nullptr, nullptr,
             nullptr, nullptr},
        Case{"normal/plain.eml", FolderKind::kCalendar, ItemKind::kOther, nullptr, nullptr, nullptr,
             nullptr, nullptr}));

// The label is not taken at its word. Curly quotes and the euro sign have no place in Latin-1, so
// text labelled that way is read as windows-1252. In no-charset-8bit.eml one stray Latin-1 byte
// must become é while the UTF-8 around it stays intact, so the fallback cannot switch the whole
// text to another charset. That case also expects the line end in the body as \r\n.
INSTANTIATE_TEST_SUITE_P(
    Encodings, FixtureMessages,
    testing::Values(
        Case{"encodings/windows-1252-as-latin1.eml", kMail, ItemKind::kMail, "Weekend offer",
             "\u201cBest prices\u201d \u2013 only 9\u20ac this weekend. Caf\u00e9 included.", "",
             nullptr, nullptr},
        Case{"encodings/encoded-subject.eml", kMail, ItemKind::kMail, "Grüße aus München und Köln",
             "Viele Grüße.", "", "juergen@example.de", "Jürgen Müller"},
        Case{"encodings/koi8-r.eml", kMail, ItemKind::kMail, "Привет",
             "Добрый день, это письмо в кодировке КОИ-8.", "", nullptr, nullptr},
        Case{"encodings/no-charset-8bit.eml", kMail, ItemKind::kMail, "no charset",
             "UTF-8 without a label: naïve, Zürich, 東京.\r\nAnd a stray Latin-1 byte: café.", "",
             nullptr, nullptr},
        Case{"encodings/lying-utf8.eml", kMail, ItemKind::kMail, "lying charset",
             "Crème brûlée for £5.", "", nullptr, nullptr},
        Case{"encodings/unknown-charset.eml", kMail, ItemKind::kMail, nullptr, "Bytes: ", "",
             nullptr, nullptr},
        Case{"encodings/raw-8bit-header.eml", kMail, ItemKind::kMail, "Grüße aus Köln", "Text.", "",
             "mueller@example.de", "Müller"},
        Case{"encodings/shift-jis.eml", kMail, ItemKind::kMail, "会議",
             "明日の会議は十時からです。", "", nullptr, nullptr}));

// Damage never turns a message in a mail folder into another kind or into an error; what can be
// read is still given. header-only.eml ends without a line end, and its header must be read all
// the same, with both bodies empty. A nullptr marks a result these cases leave open.
INSTANTIATE_TEST_SUITE_P(
    Broken, FixtureMessages,
    testing::Values(Case{"broken/missing-boundary.eml", kMail, ItemKind::kMail, "Cheap meds",
                         "Buy cheap meds online without prescription.", nullptr, nullptr, nullptr},
                    Case{"broken/unterminated-multipart.eml", kMail, ItemKind::kMail,
                         "Unterminated", "Earn money fast working from home.", "<p>Earn money fast",
                         nullptr, nullptr},
                    Case{"broken/bad-base64.eml", kMail, ItemKind::kMail, "Bad base64",
                         "Hello world", nullptr, nullptr, nullptr},
                    Case{"broken/no-header.eml", kMail, ItemKind::kMail, nullptr,
                         "Casino bonus inside.", nullptr, nullptr, nullptr},
                    Case{"broken/header-only.eml", kMail, ItemKind::kMail,
                         "header only, no body and no final line end", "", "", "a@example.com",
                         nullptr},
                    Case{"broken/garbage.bin", kMail, ItemKind::kMail, nullptr, nullptr, nullptr,
                         nullptr, nullptr},
                    Case{"broken/nul-bytes.eml", kMail, ItemKind::kMail, nullptr,
                         "after the NUL byte.", nullptr, "nul@example.com", nullptr},
                    Case{"broken/endless-header.eml", kMail, ItemKind::kMail, nullptr,
                         "Body after a very long header.", nullptr, "long@example.com", nullptr},
                    Case{"broken/deep-nesting.eml", kMail, ItemKind::kMail, "deep", nullptr,
                         nullptr, "deep@example.com", nullptr}));

// In windows-1252 the bytes FF, FE and 80 are ÿ, þ and €. None of them is valid UTF-8 on its own,
// so passing them through would break the rule that all parsed text is valid UTF-8.
TEST(FixtureMessages, UnknownCharsetsNeverLeakRawBytes) {
  ParsedMessage m;
  ASSERT_EQ(ParseMessageFile(Fixture("encodings/unknown-charset.eml"), kMail, m), 0);
  // The three bytes after "Bytes: " come out as their windows-1252 reading.
  EXPECT_NE(m.body.find("Bytes: \u00ff\u00fe\u20ac end."), std::string::npos) << m.body;
}

// The contacts folder kind matters here: the same file read as mail is kOther.
TEST(FixtureMessages, ContactsGiveTheirAddress) {
  ParsedMessage m;
  ASSERT_EQ(ParseMessageFile(Fixture("normal/contact.vcf"), FolderKind::kContacts, m), 0);
  EXPECT_EQ(m.contact_email, "anna.berg@example.org");
}

TEST(FixtureMessages, ForwardedMessagesAndAttachmentsAreNotTheBody) {
  ParsedMessage m;
  ASSERT_EQ(ParseMessageFile(Fixture("normal/nested.eml"), kMail, m), 0);
  // Both checks look for text that must be absent, so they prove something only as long as
  // nested.eml really contains these two phrases.
  EXPECT_EQ(m.body.find("forwarded message only"), std::string::npos);
  EXPECT_EQ(m.body.find("Attached notes"), std::string::npos);
}

TEST(FixtureMessages, FilesThatCannotBeReadReportTheirError) {
  ParsedMessage m;
  EXPECT_EQ(ParseMessageFile(Fixture("normal/no-such-file.eml"), kMail, m), ENOENT);
  // On Linux a directory can be opened for reading and fails only when it is read, so errors of
  // the read have to be passed on as well as those of the open.
  EXPECT_EQ(ParseMessageFile(Fixture("normal"), kMail, m), EISDIR);
}

// The sender is the author: From: when it holds an address; a list's or a
// secretary's Sender: and the envelope's Return-Path: only stand in for a
// From: without one.
TEST(SenderHeaders, TheAuthorComesFirst) {
  struct HeaderCase {
    const char* headers;
    const char* address;
    const char* name;
  };
  // Undisclosed:; is an empty group and holds no address, so the next header is tried: Sender:
  // first, then Return-Path:. Address and name come from the same header: in the second case the
  // name stays empty and is not borrowed from the List in Sender:. The empty path <> counts as no
  // address.
  const HeaderCase cases[] = {
      {"From: Ann Author <ann@example.org>\nSender: fork-admin@lists.example\n"
       "Return-Path: <bounce@lists.example>\n",
       "ann@example.org", "Ann Author"},
      {"From: bare@example.org\nSender: List <list@lists.example>\n", "bare@example.org", ""},
      {"From: Undisclosed:;\nSender: Office <office@example.net>\n", "office@example.net",
       "Office"},
      {"From: Undisclosed:;\nReturn-Path: <bounce@lists.example>\n", "bounce@lists.example", ""},
      {"Return-Path: <>\n", "", ""},
      {"Subject: no sender at all\n", "", ""},
  };
  for (const HeaderCase& c : cases) {
    // The added lines turn each header block into a whole message with a body; the sender checks
    // do not depend on the Subject:.
    const std::string message = std::string(c.headers) + "Subject: x\n\nbody\n";
    ParsedMessage m = ParseMessage(message, kMail);
    EXPECT_EQ(m.sender_address, c.address) << c.headers;
    EXPECT_EQ(m.sender_name, c.name) << c.headers;
  }
}

}  // namespace
}  // namespace qz::host::maildir
