#pragma once

#include "foundation/VStream.h"

// The same bytes seen through the plain stream interface only, so that the
// scanner reads them unit by unit.
class UnitStream : public VStream {
public:
  explicit UnitStream(VStream& inner) : VStream(amRead), inner_(inner) {}
  int GetSize() const override { return inner_.GetSize(); }
  int GetPosition() const override { return inner_.GetPosition(); }
  void SetPosition(int position) override { inner_.SetPosition(position); }
  int ReadData(void* buffer, int count) override { return inner_.ReadData(buffer, count); }
  int WriteData(const void*, int) override { return 0; }
  int InsertSpace(int) override { return 0; }

private:
  VStream& inner_;
};
