#pragma once
// Marks a C entry point that a platform library exports (everything else is hidden).
#define NV_EXPORT extern "C" __attribute__((visibility("default")))
