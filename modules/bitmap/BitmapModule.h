#pragma once

// The exports shared by both builds of the converter.
#define KV_EXPORT extern "C" __attribute__((visibility("default")))
