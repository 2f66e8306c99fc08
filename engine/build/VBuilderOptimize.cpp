// Marking of what the generated code needs and the passes that rely on it.
#include "build/VBuilder.h"

int VBuilder::Optimize(VBuilder* builder) { return builder->ForceOptimization(); }

int VBuilder::ForceOptimization() { return 1; }

void VBuilder::MarkParameters() {}
