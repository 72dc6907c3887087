// The json format: {"file": ..., "fields": [{"id", "label", "value"}...],
// "body": ...}, one line, built from the decoded fields.
#include <string>

#include "call_decoder.h"
#include "escape.h"
#include "formats.h"

namespace msgview {
namespace {

class JsonFormat final : public DocumentEvents {
 public:
  JsonFormat(OutputBuffer &out, const RenderOptions &options)
      : out_(out), file_(options.displayName) {}

  void FieldBegin(uint32_t label) override {
    Begin();
    std::string text = fields_ == 0 ? "{\"id\": " : ", {\"id\": ";
    text += std::to_string(label);
    text += ", \"label\": ";
    text += JsonString(label == 0 ? std::string() : LabelText(label));
    text += ", \"value\": \"";
    out_.Write(text);
    ++fields_;
  }
  void FieldText(uint32_t code) override { WriteEscaped<JsonEscape>(out_, scratch_, code); }
  void FieldEnd() override { out_.Write("\"}"); }
  void BodyBegin() override {
    Begin();
    out_.Write("], \"body\": \"");
  }
  void BodyText(uint32_t code) override { WriteEscaped<JsonEscape>(out_, scratch_, code); }
  void DocumentEnd(bool hadBody) override {
    if (!hadBody) BodyBegin();
    out_.Write("\"}\n");
  }

 private:
  void Begin() {
    if (begun_) return;
    begun_ = true;
    out_.Write("{\"file\": " + JsonString(file_) + ", \"fields\": [");
  }

  OutputBuffer &out_;
  std::string file_;
  std::string scratch_;
  bool begun_ = false;
  std::size_t fields_ = 0;
};

}  // namespace

std::unique_ptr<Renderer> MakeJsonRenderer(const RenderOptions &options, OutputSink &out) {
  return MakeDecodingRenderer<JsonFormat>(options, out);
}

}  // namespace msgview
