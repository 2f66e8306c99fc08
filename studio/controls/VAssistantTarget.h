#pragma once

// What an assistant needs of the edit it serves beyond its text: the
// property grid's value edit hands a modified text on as the new value
// (Commit) or takes the stored value back (Revert).
class VAssistantTarget {
public:
  virtual ~VAssistantTarget() = default;
  virtual void Commit() = 0;
  virtual void Revert() = 0;
};
