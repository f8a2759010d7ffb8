// Linked into every fuzz target: the platform's bindings are installed before the first input, as a
// program of the engine starts (the targets' own LLVMFuzzerInitialize stay theirs).
#include "ember/platform/ios/EngineBindings.h"

namespace {

[[maybe_unused]] const bool bindingsInstalled = [] {
    ember::EngineBindings::install();
    return true;
}();

}  // namespace
