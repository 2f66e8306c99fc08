/*
 * Lets the composer's tests run without a real model. Tests set public fields that the fake's
 * overrides answer from, then drive the inherited window code and compare what it did: commands
 * arrive as text in one ordered list, snap queries and prototype draws in their own records.
 * Drawing is real but minimal, so rendered pixels can be checked. A second helper replaces the
 * prompter to count beeps, and the factories hand the test objects to a runner.
 */
#pragma once

#include <functional>
#include <vector>

#include <QObject>
#include <QRegularExpression>

#include "composer/VComposer.h"
#include "composer/VComposerStates.h"
#include "frame/VPrompter.h"

QObject* NewCanvasTest();
QObject* NewPaintTest();
QObject* NewNoteTest();
QObject* NewFrameComboTest();
QObject* NewStatesTest();
QObject* NewEditorTest();
QObject* NewEditorLayersTest();
QObject* NewEditorSessionTest();
QObject* NewEditorLiveTest();

// A canvas over a made-up model: answers from plain fields and records the
// calls the window makes.
class VFakeComposer : public VComposer {
public:
  // Gives the widget a size at once, since some tests use the fake without calling Create.
  VFakeComposer() { resize(320, 240); }
  // The window goes down here, while the overrides below still exist. By the time the base
  // destructor runs, virtual calls no longer reach this class.
  ~VFakeComposer() override { DestroyWindow(); }

  int GetCapabilities() override { return capabilities; }
  // The two texts differ at their start, so Calls("SelectAll") does not also find "DeselectAll".
  void SelectAll(bool all) override { calls.push_back(all ? "SelectAll" : "DeselectAll"); }
  // The flag is written as a number: a rectangle 1,2,3,4 with exclusive set gives "SelectInRect
  // 1,2,3,4 1". Expected texts in tests must match this format exactly.
  void SelectInRect(const VRect& r, bool exclusive) override {
    calls.push_back(QString("SelectInRect %1,%2,%3,%4 %5").arg(r.left).arg(r.top).arg(r.right).arg(r.bottom).arg(exclusive));
  }
  void SelectAt(const VPoint& point, bool exclusive) override {
    calls.push_back(QString("SelectAt %1,%2 %3").arg(point.x).arg(point.y).arg(exclusive));
  }
  void SelectFromList(const VPoint& p) override { calls.push_back(QString("SelectFromList %1,%2").arg(p.x).arg(p.y)); }
  void Rename() override {}
  void MoveSelectionBy(const VPoint& d) override { calls.push_back(QString("MoveSelectionBy %1,%2").arg(d.x).arg(d.y)); }
  void MovePoint(int index, const VPoint& d, int flag) override {
    calls.push_back(QString("MovePoint %1 %2,%3 %4").arg(index).arg(d.x).arg(d.y).arg(flag));
  }
  void MoveEdge(int index, const VPoint& a, const VPoint& b, int flag) override {
    calls.push_back(QString("MoveEdge %1 %2,%3 %4,%5 %6").arg(index).arg(a.x).arg(a.y).arg(b.x).arg(b.y).arg(flag));
  }
  void ScaleSelectionBy(const VPoint& d) override { calls.push_back(QString("ScaleSelectionBy %1,%2").arg(d.x).arg(d.y)); }
  void ResizeCanvas(const VPoint& s) override { calls.push_back(QString("ResizeCanvas %1,%2").arg(s.x).arg(s.y)); }
  // The point is ignored and the courier is left as it was; only the answer can be steered.
  bool FindMemberAt(const VPoint&, VCourier*) override { return memberUnderPoint; }
  // Recorded only when it succeeds, so a refused copy leaves no entry in the list.
  bool CopySelectionToCourier(VCourier*) override {
    if (copyOk) calls.push_back("CopySelection");
    return copyOk;
  }
  // The answer is fixed beforehand and not checked against the allowed value, so a test has to
  // pick one that fits.
  int DragCourier(VOleCourier&, int allowed, bool textsOnly) override {
    calls.push_back(QString("Drag %1 %2").arg(allowed).arg(textsOnly));
    return dragAnswer;
  }
  bool CanDropFiles(const VFiles&) override { return true; }
  // Modes are compared for equality, not as bits, and the empty default list refuses every mode.
  bool CanDropCourier(VCourier*, int mode) override {
    return std::find(dropModes.begin(), dropModes.end(), mode) != dropModes.end();
  }
  bool DropFiles(const VPoint&, const VFiles&) override { return true; }
  bool DropCourier(const VPoint& point, VCourier*, int mode) override {
    calls.push_back(QString("DropCourier %1,%2 %3").arg(point.x).arg(point.y).arg(mode));
    return true;
  }
  bool PasteCourier(VCourier*, int) override { return false; }
  void RemoveCourierMembers(VCourier*) override { calls.push_back("RemoveCourierMembers"); }
  void DeleteSelection() override {}
  void RestackSelection(int) override {}
  void AlignSelection(int) override {}
  void DistributeSelection(int how) override { calls.push_back(QString("Distribute %1").arg(how)); }
  void NotifyFocus(bool) override {}
  void OpenMember(int flag) override { calls.push_back(QString("OpenMember %1").arg(flag)); }
  void DrawBackground(VDib& dib, const VRect& r) override { DrawCanvasChecks(dib, r); }
  // The picture is stretched over the whole canvas, so a test wanting one picture pixel per canvas
  // unit must give both the same size. The counter shows whether the window asked for this layer
  // at all.
  void DrawPrototype(VDib& dib, const VRect& r) override {
    ++prototypeDraws;
    DrawScaledPicture(dib, r, prototype, VRect(VPoint(), canvasSize), false);
  }
  void DrawNotes(VDib& dib, const VRect& r) override {
    // A marker square standing for a note at canvas (100, 100).
    const VRect note = ToScreen(VRect(100, 100, 110, 110)) & r;
    // The buffer's pixel (0, 0) stands for the corner of r, hence the subtraction: a note starting
    // at 100 with r starting at 90 is filled from 10. A note outside r is skipped.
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
  // Gives the preset offset whatever the distance; the distance is kept so that a test can check
  // how far the window wanted to look.
  VPoint GetSnapOffset(const VShape&, int distance) override {
    snapDistances.push_back(distance);
    return snapOffset;
  }
  bool IsHorzSnapPos(int) override { return false; }
  bool IsVertSnapPos(int) override { return false; }
  void ShowSnapContacts(const VShape&, bool, bool) override {}

  using VComposer::DoubleClickTick;
  // The recorded calls that begin with the text.
  QStringList Calls(const QString& prefix) const { return calls.filter(QRegularExpression("^" + prefix)); }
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
  bool copyOk = false;
  int dragAnswer = 0;
  VPoint snapOffset;
  std::vector<int> snapDistances;
  // Entries stay in call order and nothing in this class removes them, so a test with several
  // steps must clear the list or expect the earlier entries too.
  QStringList calls;
};

// Counts beeps in place of the sound.
class VCountingPrompter : public VPrompter {
public:
  // Installed for exactly its own lifetime. Two of them must not overlap, because the first to go
  // installs null even while the other still lives.
  VCountingPrompter() { Install(this); }
  ~VCountingPrompter() override { Install(nullptr); }
  void Beep() override { ++beeps; }
  int beeps = 0;
};
