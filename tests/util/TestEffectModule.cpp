// A module for the stand-in's loader that exports something, but no entry point.
extern "C" __attribute__((visibility("default"))) int SomethingElse() { return 0; }
