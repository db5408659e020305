#ifndef QUENZIL_TESTS_SUPPORT_MAIL_TEXT_H_
#define QUENZIL_TESTS_SUPPORT_MAIL_TEXT_H_

#include <string>
#include <string_view>

namespace qz::test {

// A small RFC 5322 message in one line of test code:
//   MailText("Cheap meds", "buy now", "spammer@example.biz")
// `extra_headers` are inserted as they stand (each ending in "\n").
inline std::string MailText(std::string_view subject, std::string_view body,
                            std::string_view from = "sender@example.com",
                            std::string_view extra_headers = "") {
  std::string m = "From: " + std::string(from) +
                  "\nTo: user@example.net\nSubject: " + std::string(subject) +
                  "\nMIME-Version: 1.0\n" + std::string(extra_headers);
  if (extra_headers.find("Content-Type:") == std::string_view::npos) {
    m += "Content-Type: text/plain; charset=utf-8\n";
  }
  return m + "\n" + std::string(body) + "\n";
}

}  // namespace qz::test

#endif  // QUENZIL_TESTS_SUPPORT_MAIL_TEXT_H_
