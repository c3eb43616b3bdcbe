#pragma once
// Marks the classes and functions that libnvcomponents.so exports; the module and the client
// link against them, so they keep default visibility while everything else stays hidden.
#define NVCOMPONENTS_EXPORT __attribute__((visibility("default")))
