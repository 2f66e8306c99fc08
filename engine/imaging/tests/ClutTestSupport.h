#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/VLocator.h"
#include "foundation/VLogSink.h"
#include "foundation/VStream.h"
#include "foundation/VString.h"

// The messages of a sink as "class: text" lines, in the order logged.
inline std::vector<std::string> Messages(const VLogSink& log) {
  std::vector<std::string> lines;
  for (int i = 0; i < log.GetCount(0); ++i) {
    const VLogItem* item = log.At(i, 0);
    lines.push_back(item->GetLogClass().ToUtf8() + ": " + item->GetMsg().ToUtf8());
  }
  return lines;
}

inline std::string Fatal(const VString& message) { return VLogFatalError::logClass.ToUtf8() + ": " + message.ToUtf8(); }

// UTF-16 text in a rewound memory stream, as the readers take it.
inline void PutText(VMemoryStream& stream, const std::string& text) {
  stream.WriteString(VString::FromUtf8(text));
  stream.SetPosition(0);
}

inline std::string TextOf(VMemoryStream& stream) {
  stream.SetPosition(0);
  return stream.ReadString().ToUtf8();
}

inline std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
