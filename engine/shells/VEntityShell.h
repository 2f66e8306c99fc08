#pragma once

class VEntity;

// A shell that edits one entity of the model; the help context and the
// inspector ask it for the owner of the edited members.
class VEntityShell {
public:
  virtual VEntity* GetEditEntity() = 0;

protected:
  ~VEntityShell() = default;
};
