#pragma once

#include <functional>
#include <vector>

#include <QObject>

#include "composer/VComposer.h"
#include "composer/VComposerStates.h"
#include "frame/VPrompter.h"

QObject* NewCanvasTest();
QObject* NewPaintTest();
QObject* NewNoteTest();
QObject* NewFrameComboTest();

// A canvas over a made-up model: answers from plain fields and records the
// calls the window makes.
class VFakeComposer : public VComposer {
public:
  VFakeComposer() { resize(320, 240); }
  ~VFakeComposer() override { DestroyWindow(); }

  int GetCapabilities() override { return capabilities; }
  void SelectAll(bool all) override { calls.push_back(all ? "SelectAll" : "DeselectAll"); }
  void SelectInRect(const VRect&, bool) override {}
  void SelectAt(const VPoint& point, bool exclusive) override {
    calls.push_back(QString("SelectAt %1,%2 %3").arg(point.x).arg(point.y).arg(exclusive));
  }
  void SelectFromList(const VPoint&) override {}
  void Rename() override {}
  void MoveSelectionBy(const VPoint&) override {}
  void MovePoint(int, const VPoint&, int) override {}
  void MoveEdge(int, const VPoint&, const VPoint&, int) override {}
  void ScaleSelectionBy(const VPoint&) override {}
  void ResizeCanvas(const VPoint&) override {}
  bool FindMemberAt(const VPoint&, VCourier*) override { return memberUnderPoint; }
  bool CopySelectionToCourier(VCourier*) override { return false; }
  bool CanDropFiles(const VFiles&) override { return true; }
  bool CanDropCourier(VCourier*, int mode) override {
    return std::find(dropModes.begin(), dropModes.end(), mode) != dropModes.end();
  }
  bool DropFiles(const VPoint&, const VFiles&) override { return true; }
  bool DropCourier(const VPoint& point, VCourier*, int mode) override {
    calls.push_back(QString("DropCourier %1,%2 %3").arg(point.x).arg(point.y).arg(mode));
    return true;
  }
  bool PasteCourier(VCourier*, int) override { return false; }
  void RemoveCourierMembers(VCourier*) override {}
  void DeleteSelection() override {}
  void RestackSelection(int) override {}
  void AlignSelection(int) override {}
  void DistributeSelection(int how) override { calls.push_back(QString("Distribute %1").arg(how)); }
  void NotifyFocus(bool) override {}
  void OpenMember(int flag) override { calls.push_back(QString("OpenMember %1").arg(flag)); }
  void DrawBackground(VDib& dib, const VRect& r) override { DrawCanvasChecks(dib, r); }
  void DrawPrototype(VDib& dib, const VRect& r) override {
    ++prototypeDraws;
    DrawScaledPicture(dib, r, prototype, VRect(VPoint(), canvasSize), false);
  }
  void DrawNotes(VDib& dib, const VRect& r) override {
    // A marker square standing for a note at canvas (100, 100).
    const VRect note = ToScreen(VRect(100, 100, 110, 110)) & r;
    if (!note.IsEmpty())
      dib.FillSolidColor(0xFF00C000, note.left - r.left, note.top - r.top, note.Width(), note.Height());
  }
  void DrawBricks(VDib&, const VRect&) override {}
  void DrawViewFrames(VDib&, const VRect&, bool, const VRect&, const VShape&) override {}
  void DrawSelection(VDib&, const VRect&, bool) override {}
  VPoint GetCanvasSize() override { return canvasSize; }
  const VShape& GetSelectionShape() override { return selection; }
  void GetMemberCounts(int& total, int& selected) override {
    total = totalMembers;
    selected = selectedMembers;
  }
  VCore* GetCore() override { return nullptr; }
  bool AreBricksSelected() override { return bricksSelected; }
  void InitSnaps(int) override {}
  void DoneSnaps() override {}
  VPoint GetSnapOffset(const VShape&, int) override { return {}; }
  bool IsHorzSnapPos(int) override { return false; }
  bool IsVertSnapPos(int) override { return false; }
  void ShowSnapContacts(const VShape&, bool, bool) override {}

  using VComposer::DoubleClickTick;
  // The drop target's handlers share their names with the model's.
  using VComposer::DropCourier;
  using VComposer::DropFiles;

  int capabilities = 0;
  bool memberUnderPoint = false;
  std::vector<int> dropModes;
  VPoint canvasSize{60, 40};
  VDib prototype;
  int prototypeDraws = 0;
  VShape selection;
  int totalMembers = 0, selectedMembers = 0;
  bool bricksSelected = false;
  QStringList calls;
};

// Counts beeps in place of the sound.
class VCountingPrompter : public VPrompter {
public:
  VCountingPrompter() { Install(this); }
  ~VCountingPrompter() override { Install(nullptr); }
  void Beep() override { ++beeps; }
  int beeps = 0;
};
