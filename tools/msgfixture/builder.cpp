#include <glib.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>

#include <cstdio>

#include "msgfixture/builder.h"

namespace msgfixture {
namespace {

void PutU32(std::string *out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void PutU64(std::string *out, uint64_t value) {
  PutU32(out, static_cast<uint32_t>(value));
  PutU32(out, static_cast<uint32_t>(value >> 32));
}

std::string Hex8(uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

bool WriteChild(GsfOutfile *parent, const std::string &name, const std::string &bytes) {
  GsfOutput *child = gsf_outfile_new_child(parent, name.c_str(), FALSE);
  if (child == nullptr) return false;
  bool ok = bytes.empty() ||
            gsf_output_write(child, bytes.size(), reinterpret_cast<const guint8 *>(bytes.data()));
  ok = gsf_output_close(child) && ok;
  g_object_unref(child);
  return ok;
}

}  // namespace

std::string SubstgName(uint32_t tag) { return "__substg1.0_" + Hex8(tag); }

std::string ValueName(uint32_t tag, uint32_t index) { return SubstgName(tag) + "-" + Hex8(index); }

void MessageBuilder::PutStream(std::string_view name, std::string bytes) {
  for (auto &stream : streams_) {
    if (stream.name == name) {
      stream.bytes = std::move(bytes);
      return;
    }
  }
  streams_.push_back({std::string(name), std::move(bytes)});
}

MessageBuilder &MessageBuilder::SetClass(std::string_view messageClass) {
  return AddString(kMessageClass, messageClass);
}

MessageBuilder &MessageBuilder::AddString(uint32_t tag, std::string_view text) {
  std::string bytes(text);
  bytes.push_back('\0');
  entries_.push_back({tag, kDefaultFlags, bytes.size()});
  PutStream(SubstgName(tag), std::move(bytes));
  return *this;
}

MessageBuilder &MessageBuilder::AddUnicodeString(uint32_t tag, std::string_view utf8) {
  glong units = 0;
  gunichar2 *text =
      g_utf8_to_utf16(utf8.data(), static_cast<glong>(utf8.size()), nullptr, &units, nullptr);
  std::string bytes;
  for (glong i = 0; text != nullptr && i < units; ++i) {
    bytes.push_back(static_cast<char>(text[i] & 0xFF));
    bytes.push_back(static_cast<char>(text[i] >> 8));
  }
  g_free(text);
  bytes.append(2, '\0');
  entries_.push_back({tag, kDefaultFlags, bytes.size()});
  PutStream(SubstgName(tag), std::move(bytes));
  return *this;
}

MessageBuilder &MessageBuilder::AddInt32(uint32_t tag, uint32_t value) {
  entries_.push_back({tag, kDefaultFlags, value});
  return *this;
}

MessageBuilder &MessageBuilder::AddMultiString(uint32_t tag,
                                               const std::vector<std::string> &values) {
  std::string lengths;
  for (uint32_t i = 0; i < values.size(); ++i) {
    std::string bytes = values[i];
    bytes.push_back('\0');
    PutU32(&lengths, static_cast<uint32_t>(bytes.size()));
    PutStream(ValueName(tag, i), std::move(bytes));
  }
  entries_.push_back({tag, kDefaultFlags, lengths.size()});
  PutStream(SubstgName(tag), std::move(lengths));
  return *this;
}

MessageBuilder &MessageBuilder::AddEntry(uint32_t tag, uint32_t flags, uint64_t value) {
  entries_.push_back({tag, flags, value});
  return *this;
}

MessageBuilder &MessageBuilder::AddStream(std::string_view name, std::string_view bytes) {
  PutStream(name, std::string(bytes));
  return *this;
}

MessageBuilder &MessageBuilder::AddRecipient(const Recipient &recipient) {
  recipients_.push_back(recipient);
  return *this;
}

MessageBuilder &MessageBuilder::SetPropertyStream(std::string_view bytes) {
  propertyOverride_ = std::string(bytes);
  omitProperties_ = false;
  return *this;
}

MessageBuilder &MessageBuilder::OmitPropertyStream() {
  omitProperties_ = true;
  return *this;
}

std::optional<std::string> MessageBuilder::PropertyStream() const {
  if (omitProperties_) return std::nullopt;
  if (propertyOverride_) return propertyOverride_;
  // The top-level header: 8 reserved bytes, next recipient id, next
  // attachment id, recipient count, attachment count, 8 reserved bytes.
  std::string out(8, '\0');
  PutU32(&out, static_cast<uint32_t>(recipients_.size()));
  PutU32(&out, 0);
  PutU32(&out, static_cast<uint32_t>(recipients_.size()));
  PutU32(&out, 0);
  out.append(8, '\0');
  for (const Entry &entry : entries_) {
    PutU32(&out, entry.tag);
    PutU32(&out, entry.flags);
    PutU64(&out, entry.value);
  }
  return out;
}

bool MessageBuilder::Write(const std::string &path, std::string *error) const {
  GError *gerror = nullptr;
  GsfOutput *sink = gsf_output_stdio_new(path.c_str(), &gerror);
  if (sink == nullptr) {
    *error = gerror != nullptr ? gerror->message : "cannot create " + path;
    if (gerror != nullptr) g_error_free(gerror);
    return false;
  }
  GsfOutfile *root = gsf_outfile_msole_new(sink);
  g_object_unref(sink);
  bool ok = root != nullptr;

  if (ok) {
    if (std::optional<std::string> properties = PropertyStream()) {
      ok = WriteChild(root, "__properties_version1.0", *properties) && ok;
    }
    for (const NamedStream &stream : streams_)
      ok = WriteChild(root, stream.name, stream.bytes) && ok;
    for (uint32_t i = 0; i < recipients_.size(); ++i) {
      const Recipient &r = recipients_[i];
      GsfOutput *dir =
          gsf_outfile_new_child(root, ("__recip_version1.0_#" + Hex8(i)).c_str(), TRUE);
      if (dir == nullptr) {
        ok = false;
        continue;
      }
      MessageBuilder props;
      props.AddInt32(kRecipientType, r.type);
      props.AddString(kDisplayName, r.displayName);
      props.AddString(kEmailAddress, r.email);
      // A recipient's property stream has an 8-byte header.
      std::string stream(8, '\0');
      stream += props.PropertyStream()->substr(32);
      ok = WriteChild(GSF_OUTFILE(dir), "__properties_version1.0", stream) && ok;
      for (const NamedStream &s : props.streams_)
        ok = WriteChild(GSF_OUTFILE(dir), s.name, s.bytes) && ok;
      ok = gsf_output_close(dir) && ok;
      g_object_unref(dir);
    }
    ok = gsf_output_close(GSF_OUTPUT(root)) && ok;
    g_object_unref(root);
  }
  if (!ok) *error = "cannot write " + path;
  return ok;
}

}  // namespace msgfixture
