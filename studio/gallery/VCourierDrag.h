#pragma once

#include <functional>

class VOleCourier;

// Starts the drag of a courier and answers the effect it ended with (0 for
// none). Tests put a drop of their own in place of the system's drag loop.
class VCourierDrag {
public:
  using VRunner = std::function<int(VOleCourier& courier, int allowed)>;

  static int Run(VOleCourier& courier, int allowed);
  // Null restores the system's drag.
  static void SetRunner(VRunner runner);
};
