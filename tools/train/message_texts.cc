// Decoding of a raw message into the texts the verdict searches, with GMime
// for the MIME structure and ICU for the charsets that GMime gets wrong on
// real mail (no charset, a lying us-ascii or iso-8859-1, unknown names).
#include "message_texts.h"

#include <gmime/gmime.h>
#include <unicode/ucnv.h>

#include <memory>
#include <mutex>
#include <string>

#include "platform/text.h"

namespace qz::train {
namespace {

// GMime needs its g_mime_init before other calls; call_once keeps that to a single run even when
// several threads decode at the same time.
void InitOnce() {
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}

// Bytes in `charset` converted to UTF-8 by ICU; false when ICU does not know
// the charset or the bytes do not convert cleanly.
bool ConvertWithIcu(std::string_view bytes, const char* charset, std::string* out) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* conv = ucnv_open(charset, &status);
  if (U_FAILURE(status)) return false;
  std::unique_ptr<UConverter, decltype(&ucnv_close)> guard(conv, ucnv_close);
  // ICU writes into a buffer of fixed size, so room is made first: ten input bytes get 46. Should
  // the result still not fit, ICU's overflow status counts as a failure and this returns false.
  out->assign(bytes.size() * 3 + 16, '\0');
  status = U_ZERO_ERROR;
  int32_t n = ucnv_toAlgorithmic(UCNV_UTF8, conv, out->data(), static_cast<int32_t>(out->size()),
                                 bytes.data(), static_cast<int32_t>(bytes.size()), &status);
  if (U_FAILURE(status)) return false;
  out->resize(static_cast<size_t>(n));
  return true;
}

std::string ToUtf8(std::string_view bytes, const char* declared) {
  std::string charset = declared ? declared : "";
  for (char& c : charset) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  bool latin = charset.empty() || charset == "us-ascii" || charset == "iso-8859-1" ||
               charset == "latin1" || charset == "ascii";
  // Valid UTF-8 wins over a Latin or missing label, since accented text in a single-byte charset
  // seldom happens to be valid UTF-8. A lone byte E9 is invalid, so under the label iso-8859-1 it
  // falls through to cp1252 and becomes an e with an acute accent.
  if (IsValidUtf8(bytes) && (latin || charset == "utf-8")) return std::string(bytes);
  std::string out;
  // Other labels are tried before the plain UTF-8 test below, because 7-bit encodings such as
  // iso-2022-jp are valid UTF-8 as bytes and would otherwise be passed on undecoded.
  if (!latin && ConvertWithIcu(bytes, charset.c_str(), &out) && IsValidUtf8(out)) return out;
  if (IsValidUtf8(bytes)) return std::string(bytes);
  ConvertWithIcu(bytes, "cp1252", &out);
  return out;
}

// The transfer-decoded content of a leaf part, converted to UTF-8.
std::string PartText(GMimePart* part) {
  GMimeDataWrapper* content = g_mime_part_get_content(part);
  if (!content) return {};
  GMimeStream* mem = g_mime_stream_mem_new();
  g_mime_data_wrapper_write_to_stream(content, mem);
  GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem));
  std::string_view bytes(reinterpret_cast<const char*>(array->data), array->len);
  const char* charset =
      g_mime_object_get_content_type_parameter(GMIME_OBJECT(part), "charset");
  // The view points into the byte array that the stream owns, so the text has to be copied out
  // before the unref.
  std::string text = ToUtf8(bytes, charset);
  g_object_unref(mem);
  return text;
}

struct Walk {
  MessageTexts* texts;
  bool have_plain = false;
  bool have_html = false;
};

void Visit(GMimeObject* parent, GMimeObject* part, gpointer data) {
  (void)parent;
  auto* walk = static_cast<Walk*>(data);
  // Containers and attached messages are not GMimePart objects, so they stop here; the walk itself
  // descends into nested multiparts.
  if (!GMIME_IS_PART(part)) return;
  GMimePart* leaf = GMIME_PART(part);
  if (g_mime_part_is_attachment(leaf)) return;
  GMimeContentType* type = g_mime_object_get_content_type(part);
  if (!walk->have_plain && g_mime_content_type_is_type(type, "text", "plain")) {
    walk->texts->body = PartText(leaf);
    // Set even when the part is empty, so a second text/plain part never takes its place.
    walk->have_plain = true;
  } else if (!walk->have_html && g_mime_content_type_is_type(type, "text", "html")) {
    walk->texts->html_body = PartText(leaf);
    walk->have_html = true;
  }
}

}  // namespace

MessageTexts DecodeMessage(std::string_view raw) {
  InitOnce();
  MessageTexts texts;
  GMimeStream* stream = g_mime_stream_mem_new_with_buffer(raw.data(), raw.size());
  GMimeParser* parser = g_mime_parser_new_with_stream(stream);
  GMimeParserOptions* options = g_mime_parser_options_new();
  const char* fallback[] = {"UTF-8", "windows-1252", nullptr};
  g_mime_parser_options_set_fallback_charsets(options, fallback);
  GMimeMessage* message = g_mime_parser_construct_message(parser, options);
  if (message) {
    // The subject belongs to the message, and so does the top part below, so both are used before
    // the message is released and neither is freed here.
    const char* subject = g_mime_message_get_subject(message);
    if (subject) texts.subject = IsValidUtf8(subject) ? subject : ToUtf8(subject, "cp1252");
    Walk walk{&texts};
    GMimeObject* top = g_mime_message_get_mime_part(message);
    if (top) {
      if (GMIME_IS_MULTIPART(top)) {
        g_mime_multipart_foreach(GMIME_MULTIPART(top), Visit, &walk);
      } else {
        Visit(nullptr, top, &walk);
      }
    }
    g_object_unref(message);
  }
  g_mime_parser_options_free(options);
  g_object_unref(parser);
  g_object_unref(stream);
  return texts;
}

}  // namespace qz::train
