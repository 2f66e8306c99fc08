#pragma once

#include <algorithm>
#include <climits>

#include "foundation/VStream.h"

// The same bytes seen through the plain stream interface only, so that
// readers take their way for streams that neither lie in memory nor give
// room to write in place: the scanner reads them unit by unit, and with a
// cap on the bytes of a read the decoders meet short reads.
class UnitStream : public VStream {
public:
  explicit UnitStream(VStream& inner, int most = INT_MAX) : VStream(amRead | amWrite), inner_(inner), most_(most) {}
  int GetSize() const override { return inner_.GetSize(); }
  int GetPosition() const override { return inner_.GetPosition(); }
  void SetPosition(int position) override { inner_.SetPosition(position); }
  int ReadData(void* buffer, int count) override { return inner_.ReadData(buffer, std::min(count, most_)); }
  int WriteData(const void* data, int count) override { return inner_.WriteData(data, count); }
  int InsertSpace(int count) override { return inner_.InsertSpace(count); }

private:
  VStream& inner_;
  int most_;
};
