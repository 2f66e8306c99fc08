#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "foundation/Foundation.h"
#include "model/Model.h"

inline VString Str(std::u16string_view text) { return VString(text.data(), text.data() + text.size()); }

// A reader with its lexical layer and head values open to the tests.
class TestReader : public VReader {
public:
  using VReader::Constant;
  using VReader::ConstantList;
  using VReader::DefaultInitializer;
  using VReader::DefinitionsHead;
  using VReader::Delimiter;
  using VReader::Description;
  using VReader::Directive;
  using VReader::Identifier;
  using VReader::Initializer;
  using VReader::NeedBricksRect;
  using VReader::PostReadMember;
  using VReader::ReorderDirective;
  using VReader::RestoreRect;
  using VReader::SaveRect;
  using VReader::SkipSpaceNL;
  using VReader::TextBlock;
  using VReader::TextLine;
  using VReader::TryKeyword;
  using VReader::VReader;

  const VString& PendingDescription() const { return description_; }
  const VString& PendingRect() const { return rect_; }
  const VString& PendingGenerator() const { return generator_; }
  const VString& PendingMultiLingual() const { return multiLingual_; }
  const VString& PendingVariant() const { return variant_; }
  int PendingOrder() const { return order_; }
  int Inherited() const { return inherited_; }
  void SetVersion(uint32_t major) { major_ = major; }
};

// A decoded text, a log and a reader over both. The file names the messages'
// locator; an empty one gives messages without a locator.
struct Reading {
  struct Source {
    explicit Source(std::u16string_view text) {
      stream.WriteString(Str(text));
      stream.SetPosition(0);
    }
    VMemoryStream stream;
  };

  explicit Reading(std::u16string_view text, const VFile& file = VFile(u"p.kvp"), bool withSink = true)
      : source(text), reader(&source.stream, withSink ? &sink : nullptr, file) {}

  int Count() const { return sink.GetCount(0); }
  // One log item as "class location : message", or "class : message".
  std::string Entry(int index = 0) const {
    VLogItem* item = sink.At(index, 0);
    if (!item) return "<no item>";
    VString text = item->GetLogClass();
    text += item->GetLocator() ? VString(u" ") + item->GetLocator()->GetLocation() + VString(u" : ") : VString(u" : ");
    return (text + item->GetMsg()).ToUtf8();
  }
  // The location of a fatal error: "p.kvp (line:column)", counted from 1.
  static std::string Error(const VString& message, int line, int column) {
    return (VString(u"Fatal error p.kvp (") + VString::Int(line) + VString(u":") + VString::Int(column) +
            VString(u") : ") + message)
        .ToUtf8();
  }
  VString Rest() {
    VString rest;
    while (!reader.IsEOF()) rest += VString(reader.GetChar(), 1);
    return rest;
  }

  Source source;
  VLogSink sink;
  TestReader reader;
};
