#include "host/maildir/message_parser.h"

#include <fcntl.h>
#include <gmime/gmime.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "host/maildir/charset.h"

namespace qz::host::maildir {
namespace {

template <typename T>
struct Unref {
  void operator()(T* p) const {
    if (p) g_object_unref(p);
  }
};
template <typename T>
using GPtr = std::unique_ptr<T, Unref<T>>;

GMimeParserOptions* Options() {
  static GMimeParserOptions* options = [] {
    g_mime_init();
    GMimeParserOptions* o = g_mime_parser_options_new();
    // Raw 8-bit header bytes: UTF-8 when they are, else what Western mail
    // means by them.
    static const char* fallback[] = {"UTF-8", "windows-1252", nullptr};
    g_mime_parser_options_set_fallback_charsets(o, fallback);
    g_mime_parser_options_set_rfc2047_compliance_mode(o, GMIME_RFC_COMPLIANCE_LOOSE);
    return o;
  }();
  return options;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() &&
         (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n')) {
    s.remove_prefix(1);
  }
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
    s.remove_suffix(1);
  }
  return s;
}

bool LooksLikeVCard(std::string_view bytes) {
  std::string_view t = Trim(bytes.substr(0, 64));
  if (t.size() >= 3 && static_cast<unsigned char>(t[0]) == 0xEF &&
      static_cast<unsigned char>(t[1]) == 0xBB && static_cast<unsigned char>(t[2]) == 0xBF) {
    t.remove_prefix(3);
  }
  return t.size() >= 11 && EqualsIgnoreCase(t.substr(0, 11), "begin:vcard");
}

// The first EMAIL property of a vCard (2.1, 3.0 or 4.0), unfolded.
std::string VCardEmail(std::string_view card) {
  std::string unfolded;
  unfolded.reserve(card.size());
  for (size_t i = 0; i < card.size(); ++i) {
    char c = card[i];
    if ((c == '\n') && i + 1 < card.size() && (card[i + 1] == ' ' || card[i + 1] == '\t')) {
      if (!unfolded.empty() && unfolded.back() == '\r') unfolded.pop_back();
      ++i;
      continue;
    }
    unfolded += c;
  }
  size_t start = 0;
  while (start < unfolded.size()) {
    size_t end = unfolded.find('\n', start);
    if (end == std::string::npos) end = unfolded.size();
    std::string_view line = Trim(std::string_view(unfolded).substr(start, end - start));
    start = end + 1;
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view name = line.substr(0, colon);
    name = name.substr(0, name.find(';'));
    size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) name.remove_prefix(dot + 1);
    if (!EqualsIgnoreCase(name, "email")) continue;
    std::string_view value = Trim(line.substr(colon + 1));
    if (value.size() > 7 && EqualsIgnoreCase(value.substr(0, 7), "mailto:")) {
      value.remove_prefix(7);
    }
    if (!value.empty()) return RepairUtf8(value);
  }
  return "";
}

std::string Text(const char* s) { return s ? RepairUtf8(s) : std::string(); }

// A header's value as it stands in the message, or null.
const char* RawHeader(GMimeObject* object, const char* name) {
  GMimeHeaderList* list = g_mime_object_get_header_list(object);
  GMimeHeader* header = list ? g_mime_header_list_get_header(list, name) : nullptr;
  return header ? g_mime_header_get_raw_value(header) : nullptr;
}

std::string Charset(GMimeObject* object) {
  GMimeContentType* type = object ? g_mime_object_get_content_type(object) : nullptr;
  const char* charset = type ? g_mime_content_type_get_parameter(type, "charset") : nullptr;
  return charset ? charset : "";
}

// The display name of "Name <address>" in a raw From value, decoded as
// HeaderText does; "" when the value has no such form.
std::string RawDisplayName(std::string_view value, const std::string& charset) {
  size_t angle = value.find('<');
  if (angle == std::string_view::npos) return "";
  std::string_view name = Trim(value.substr(0, angle));
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
    name = name.substr(1, name.size() - 2);
  }
  return std::string(Trim(DecodeHeaderText(name, charset)));
}

bool NeedsOwnDecoding(const char* raw) {
  if (!raw) return false;
  std::string_view value(raw);
  if (value.find("=?") != std::string_view::npos) return true;
  for (char c : value) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

// The transfer-decoded bytes of a leaf part.
std::string PartBytes(GMimePart* part) {
  GMimeDataWrapper* content = g_mime_part_get_content(part);
  if (!content) return "";
  GPtr<GMimeStream> mem(g_mime_stream_mem_new());
  if (g_mime_data_wrapper_write_to_stream(content, mem.get()) < 0) return "";
  GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem.get()));
  if (!array) return "";
  return std::string(reinterpret_cast<const char*>(array->data), array->len);
}

std::string PartText(GMimePart* part) {
  GMimeContentType* type = g_mime_object_get_content_type(GMIME_OBJECT(part));
  const char* charset = type ? g_mime_content_type_get_parameter(type, "charset") : nullptr;
  return DecodeToUtf8(PartBytes(part), charset ? charset : "");
}

bool IsAttachment(GMimeObject* object) {
  GMimeContentDisposition* d = g_mime_object_get_content_disposition(object);
  return d && g_mime_content_disposition_is_attachment(d);
}

bool IsType(GMimeObject* object, const char* type, const char* subtype) {
  GMimeContentType* ct = g_mime_object_get_content_type(object);
  return ct && g_mime_content_type_is_type(ct, type, subtype);
}

struct Walk {
  std::string charset;  // of the first text part
  bool have_body = false;
  bool have_html = false;
  bool meeting_request = false;
  ParsedMessage* out;
};

void WalkParts(GMimeObject* object, Walk& walk, int depth) {
  if (!object || depth > 64) return;
  if (GMIME_IS_MULTIPART(object)) {
    GMimeMultipart* multipart = GMIME_MULTIPART(object);
    int count = g_mime_multipart_get_count(multipart);
    for (int i = 0; i < count; ++i) {
      WalkParts(g_mime_multipart_get_part(multipart, i), walk, depth + 1);
    }
    return;
  }
  // A forwarded message (message/rfc822) is an attachment of this one: its
  // texts are not this message's body.
  if (!GMIME_IS_PART(object) || IsAttachment(object)) return;
  GMimePart* part = GMIME_PART(object);
  if (walk.charset.empty() && (IsType(object, "text", "plain") || IsType(object, "text", "html"))) {
    walk.charset = Charset(object);
  }
  if (IsType(object, "text", "plain") && !walk.have_body) {
    walk.out->body = PartText(part);
    walk.have_body = true;
  } else if (IsType(object, "text", "html") && !walk.have_html) {
    walk.out->html_body = PartText(part);
    walk.have_html = true;
  } else if (IsType(object, "text", "calendar")) {
    GMimeContentType* ct = g_mime_object_get_content_type(object);
    const char* method = g_mime_content_type_get_parameter(ct, "method");
    if (method && EqualsIgnoreCase(Trim(method), "request")) walk.meeting_request = true;
  }
}

// First mailbox of a list, entering groups.
InternetAddressMailbox* FirstMailbox(InternetAddressList* list, int depth = 0) {
  if (!list || depth > 4) return nullptr;
  int n = internet_address_list_length(list);
  for (int i = 0; i < n; ++i) {
    InternetAddress* a = internet_address_list_get_address(list, i);
    if (INTERNET_ADDRESS_IS_MAILBOX(a)) return INTERNET_ADDRESS_MAILBOX(a);
    if (INTERNET_ADDRESS_IS_GROUP(a)) {
      InternetAddressMailbox* m =
          FirstMailbox(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(a)), depth + 1);
      if (m) return m;
    }
  }
  return nullptr;
}

// The raw values of the headers a list line and the author are read from.
struct RawHeaders {
  const char* subject = nullptr;
  const char* from = nullptr;
  const char* sender = nullptr;
  const char* return_path = nullptr;
  const char* date = nullptr;
};

RawHeaders RawHeadersOf(GMimeMessage* message) {
  GMimeObject* o = GMIME_OBJECT(message);
  return {RawHeader(o, "Subject"), RawHeader(o, "From"), RawHeader(o, "Sender"),
          RawHeader(o, "Return-Path"), RawHeader(o, "Date")};
}

bool HasAddress(InternetAddressMailbox* mailbox) {
  const char* address = mailbox ? internet_address_mailbox_get_addr(mailbox) : nullptr;
  return address && *address;
}

// The first mailbox with an address in the raw address list `value`.
InternetAddressMailbox* MailboxIn(const char* value, GPtr<InternetAddressList>& holder) {
  if (!value) return nullptr;
  holder.reset(internet_address_list_parse(Options(), value));
  InternetAddressMailbox* mailbox = FirstMailbox(holder.get());
  return HasAddress(mailbox) ? mailbox : nullptr;
}

// The author: From: names who wrote the message. Sender: (a mailing list's
// bounce address, a secretary) and the envelope's Return-Path: stand in only
// when From: holds no address, so that banning or allowing one list post
// never bans or allows the whole list.
void ReadSender(const RawHeaders& raw, const std::string& charset, ParsedMessage& out) {
  GPtr<InternetAddressList> list;
  InternetAddressMailbox* mailbox = MailboxIn(raw.from, list);
  const bool from_from = mailbox != nullptr;
  if (!mailbox) mailbox = MailboxIn(raw.sender, list);
  if (!mailbox) mailbox = MailboxIn(raw.return_path, list);
  if (!mailbox) return;
  out.sender_address = Text(internet_address_mailbox_get_addr(mailbox));
  out.sender_name = Text(internet_address_get_name(INTERNET_ADDRESS(mailbox)));
  // GMime knows fewer charset names than this host and reads raw 8-bit
  // names by a fixed list: such names are decoded here.
  if (from_from && NeedsOwnDecoding(raw.from)) {
    std::string name = RawDisplayName(raw.from, charset);
    if (!name.empty()) out.sender_name = name;
  }
}

// Subject and author, raw 8-bit text read in `charset`.
void ReadHeaderTexts(const RawHeaders& raw, const std::string& charset, ParsedMessage& out) {
  out.subject = raw.subject ? std::string(Trim(DecodeHeaderText(raw.subject, charset))) : "";
  ReadSender(raw, charset, out);
}

// Gives up a reference to a byte array when it goes out of scope.
struct ByteArrayOwner {
  GByteArray* array;
  ~ByteArrayOwner() { g_byte_array_unref(array); }
};

// The message held in `array`, which must outlive the message: the stream
// reads it in place and does not own it.
GPtr<GMimeMessage> Construct(GByteArray* array) {
  GPtr<GMimeStream> stream(g_mime_stream_mem_new_with_byte_array(array));
  g_mime_stream_mem_set_owner(GMIME_STREAM_MEM(stream.get()), FALSE);
  GPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
  g_mime_parser_set_persist_stream(parser.get(), TRUE);
  return GPtr<GMimeMessage>(g_mime_parser_construct_message(parser.get(), Options()));
}

ParsedMessage ParseArray(GByteArray* array, FolderKind folder) {
  ParsedMessage out;
  std::string_view bytes(reinterpret_cast<const char*>(array->data), array->len);
  bool vcard = LooksLikeVCard(bytes);
  if (folder == FolderKind::kCalendar || (vcard && folder != FolderKind::kContacts)) {
    out.kind = ItemKind::kOther;
    g_byte_array_unref(array);
    return out;
  }
  if (vcard) {
    out.kind = ItemKind::kContact;
    out.contact_email = VCardEmail(bytes);
    g_byte_array_unref(array);
    return out;
  }
  Options();
  // The array outlives the stream and the message (declared first, freed
  // last), so that `bytes` stays readable to the end.
  ByteArrayOwner owner{array};
  GPtr<GMimeMessage> message = Construct(array);
  if (!message) {
    // Not even a header could be read: the bytes are all there is.
    out.body = RepairUtf8(bytes);
    if (folder == FolderKind::kContacts) out.kind = ItemKind::kOther;
    return out;
  }
  out.message_id = Text(g_mime_message_get_message_id(message.get()));
  GMimeObject* top = g_mime_message_get_mime_part(message.get());
  if (folder == FolderKind::kContacts) {
    ReadHeaderTexts(RawHeadersOf(message.get()), Charset(top), out);
    bool card = top && GMIME_IS_PART(top) &&
                (IsType(top, "text", "vcard") || IsType(top, "text", "x-vcard") ||
                 IsType(top, "text", "directory"));
    out.kind = card ? ItemKind::kContact : ItemKind::kOther;
    if (card) out.contact_email = VCardEmail(PartText(GMIME_PART(top)));
    return out;
  }
  if (top && (IsType(top, "multipart", "report") || IsType(top, "message", "delivery-status"))) {
    out.kind = ItemKind::kOther;
  }
  Walk walk{.out = &out};
  WalkParts(top, walk, 0);
  ReadHeaderTexts(RawHeadersOf(message.get()), walk.charset.empty() ? Charset(top) : walk.charset, out);
  if (top && GMIME_IS_MULTIPART(top) && g_mime_multipart_get_count(GMIME_MULTIPART(top)) == 0) {
    // A multipart whose parts could not be found (no boundary): its text is
    // all in the prologue.
    out.body = Text(g_mime_multipart_get_prologue(GMIME_MULTIPART(top)));
  }
  if (walk.meeting_request) out.kind = ItemKind::kOther;
  return out;
}

// Reads the file (up to `limit` bytes) into a new array; errno on failure.
// Only regular files are read: a pipe or a device where a message should be
// would block or never end.
int ReadFile(const std::string& path, size_t limit, GByteArray*& array) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno;
  struct stat st;
  int error = fstat(fd, &st) != 0 ? errno : (S_ISREG(st.st_mode) ? 0 : EISDIR);
  if (error != 0) {
    close(fd);
    return error;
  }
  off_t expected = std::min<off_t>(st.st_size, static_cast<off_t>(limit));
  array = g_byte_array_sized_new(static_cast<guint>(expected > 0 ? expected : 0));
  guint8 buf[1 << 16];
  while (array->len < limit) {
    size_t want = std::min<size_t>(sizeof buf, limit - array->len);
    ssize_t n = read(fd, buf, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      close(fd);
      g_byte_array_unref(array);
      array = nullptr;
      return error;
    }
    if (n == 0) break;
    g_byte_array_append(array, buf, static_cast<guint>(n));
  }
  close(fd);
  return 0;
}

}  // namespace

ParsedMessage ParseMessage(std::string_view bytes, FolderKind folder) {
  GByteArray* array = g_byte_array_sized_new(static_cast<guint>(bytes.size()));
  g_byte_array_append(array, reinterpret_cast<const guint8*>(bytes.data()),
                      static_cast<guint>(bytes.size()));
  return ParseArray(array, folder);
}

int ParseMessageFile(const std::string& path, FolderKind folder, ParsedMessage& out) {
  GByteArray* array = nullptr;
  int error = ReadFile(path, kMaxMessageBytes, array);
  if (error != 0) return error;
  out = ParseArray(array, folder);
  return 0;
}

// The header fields a list line needs, from the start of a message up to
// its first empty line: raw values, continuation lines included.
class HeaderFields {
 public:
  explicit HeaderFields(std::string_view bytes) {
    size_t i = 0;
    std::string* current = nullptr;
    while (i < bytes.size()) {
      size_t end = bytes.find('\n', i);
      if (end == std::string_view::npos) end = bytes.size();
      std::string_view line = bytes.substr(i, end - i);
      i = end + 1;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (line.empty()) break;
      if ((line[0] == ' ' || line[0] == '\t')) {
        if (current) current->append("\n").append(line);
        continue;
      }
      size_t colon = line.find(':');
      current = colon == std::string_view::npos ? nullptr : Slot(Trim(line.substr(0, colon)));
      // The first of a header counts, as GMime takes it.
      if (current && current->empty()) {
        current->assign(line.substr(colon + 1));
        if (current->empty()) current->push_back(' ');
      } else {
        current = nullptr;
      }
    }
  }

  RawHeaders Raw() const {
    auto c = [](const std::string& v) { return v.empty() ? nullptr : v.c_str(); };
    return {c(subject_), c(from_), c(sender_), c(return_path_), c(date_)};
  }
  // Whether Content-Type names `type` ("multipart/report"), in any case.
  bool TypeIs(std::string_view type) const {
    std::string_view value = Trim(content_type_);
    value = Trim(value.substr(0, value.find(';')));
    return EqualsIgnoreCase(value, type);
  }
  // The charset parameter of Content-Type, "" when none.
  std::string Charset() const {
    std::string lower = AsciiLower(content_type_);
    size_t at = lower.find("charset=");
    if (at == std::string::npos) return "";
    std::string_view v = std::string_view(content_type_).substr(at + 8);
    size_t stop = v.find_first_of(";\r\n");
    v = Trim(v.substr(0, stop));
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    return std::string(v);
  }

 private:
  static std::string AsciiLower(std::string_view s) {
    std::string out(s);
    for (char& ch : out) {
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
    return out;
  }
  std::string* Slot(std::string_view name) {
    if (EqualsIgnoreCase(name, "subject")) return &subject_;
    if (EqualsIgnoreCase(name, "from")) return &from_;
    if (EqualsIgnoreCase(name, "sender")) return &sender_;
    if (EqualsIgnoreCase(name, "return-path")) return &return_path_;
    if (EqualsIgnoreCase(name, "date")) return &date_;
    if (EqualsIgnoreCase(name, "content-type")) return &content_type_;
    return nullptr;
  }
  std::string subject_, from_, sender_, return_path_, date_, content_type_;
};

int ReadHeaderSummary(const std::string& path, HeaderSummary& out) {
  // A list line needs the header only: most fit the first read; a longer
  // one is read again further, and past the limit it is cut short.
  constexpr size_t kFirstRead = 8 << 10;
  constexpr size_t kHeaderLimit = 64 << 10;
  GByteArray* array = nullptr;
  if (int error = ReadFile(path, kFirstRead, array); error != 0) return error;
  std::string_view bytes(reinterpret_cast<const char*>(array->data), array->len);
  if (array->len == kFirstRead && bytes.find("\n\n") == std::string_view::npos &&
      bytes.find("\n\r\n") == std::string_view::npos) {
    g_byte_array_unref(array);
    array = nullptr;
    if (int error = ReadFile(path, kHeaderLimit, array); error != 0) return error;
    bytes = std::string_view(reinterpret_cast<const char*>(array->data), array->len);
  }
  ByteArrayOwner owner{array};
  out = HeaderSummary{};
  if (LooksLikeVCard(bytes)) return 0;
  Options();
  HeaderFields fields(bytes);
  RawHeaders raw = fields.Raw();
  ParsedMessage texts;
  ReadHeaderTexts(raw, fields.Charset(), texts);
  out.subject = std::move(texts.subject);
  out.mail = !fields.TypeIs("multipart/report") && !fields.TypeIs("message/delivery-status");
  out.sender = texts.sender_name.empty() ? std::move(texts.sender_address)
                                         : std::move(texts.sender_name);
  if (raw.date) {
    if (GDateTime* date = g_mime_utils_header_decode_date(raw.date)) {
      out.date = g_date_time_to_unix(date);
      g_date_time_unref(date);
    }
  }
  return 0;
}

std::string ReadMessageId(const std::string& path) {
  // The header is all that is needed, and it lies at the start.
  GByteArray* array = nullptr;
  if (ReadFile(path, size_t{256} << 10, array) != 0) return "";
  Options();
  ByteArrayOwner owner{array};
  GPtr<GMimeMessage> message = Construct(array);
  return message ? Text(g_mime_message_get_message_id(message.get())) : std::string();
}

}  // namespace qz::host::maildir
