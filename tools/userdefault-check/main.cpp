// ember-userdefault-check --data=DIR write|read
//   write  stores one value of every kind through the engine's preferences store, migrates the key
//          "legacyCoins" from a legacy file when one is there, deletes a key (which flushes), and
//          ends the process at once, without a flush of its own and without destructors
//   read   reads everything back; exit status 0 when every value is as written
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ember/core/Data.h"
#include "ember/core/UserDefault.h"
#include "ember/platform/host/StandardFolders.h"
#include "ember/platform/ios/EngineBindings.h"

namespace {

const unsigned char kBlob[] = {0, 1, 2, 0xFE, 0xFF, '<', '&'};
const char kText[] = "h\xC3\xA9llo <&> \xE4\xB8\xAD";

int write() {
    ember::UserDefault* store = ember::UserDefault::getInstance();
    store->setBoolForKey("firstPlay", false);
    store->setIntegerForKey("moneyCount", 30000);
    store->setIntegerForKey("negative", -7);
    store->setFloatForKey("ratio", 0.1f);
    store->setDoubleForKey("precise", 0.1);
    store->setStringForKey("name", kText);
    ember::Data blob;
    blob.copy(kBlob, sizeof kBlob);
    store->setDataForKey("blob", blob);
    const int legacy = store->getIntegerForKey("legacyCoins", -1);
    store->setIntegerForKey("gone", 1);
    store->deleteValueForKey("gone");
    std::printf("legacyCoins %d\n", legacy);
    std::fflush(stdout);
    std::_Exit(0);
}

int read() {
    ember::UserDefault* store = ember::UserDefault::getInstance();
    int failures = 0;
    auto check = [&](bool ok, const char* what) {
        if (!ok) {
            std::printf("mismatch: %s\n", what);
            ++failures;
        }
    };
    check(store->getBoolForKey("firstPlay", true) == false, "firstPlay");
    check(store->getIntegerForKey("moneyCount", 500) == 30000, "moneyCount");
    check(store->getIntegerForKey("negative") == -7, "negative");
    check(store->getFloatForKey("ratio") == 0.1f, "ratio");
    check(store->getDoubleForKey("precise") == 0.1, "precise");
    check(store->getStringForKey("name") == kText, "name");
    const ember::Data blob = store->getDataForKey("blob");
    check(blob.getSize() == sizeof kBlob && std::memcmp(blob.getBytes(), kBlob, sizeof kBlob) == 0, "blob");
    check(store->getIntegerForKey("gone", -1) == -1, "gone");
    check(store->getIntegerForKey("legacyCoins", -1) == 120, "legacyCoins");
    std::printf("%s\n", failures ? "FAILED" : "OK");
    return failures ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    ember::EngineBindings::install();
    if (!ember::host::applyDataFolderOption(argc, argv)) {
        std::fprintf(stderr, "usage: %s --data=DIR write|read\n", argv[0]);
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "write") == 0) return write();
        if (std::strcmp(argv[i], "read") == 0) return read();
    }
    std::fprintf(stderr, "usage: %s --data=DIR write|read\n", argv[0]);
    return 2;
}
