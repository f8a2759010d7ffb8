// ember-defaults-check --data=DIR write|read|count N
//   write    stores one value of every kind in one turn of the run loop, ends the turn and ends the
//            process at once, without synchronizing and without destructors
//   read     reads them back; exit status 0 when every value is as written
//   count N  stores "counter" = 1..N, one a turn, printing each number once its turn has ended
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ember/platform/host/RunLoop.h"
#include "ember/platform/host/StandardFolders.h"
#include "ember/platform/host/UserDefaults.h"

namespace {

using ember::host::UserDefaults;

const unsigned char kBlob[] = {0, 1, 2, 0xFE, 0xFF, '<', '&'};
const char kText[] = "h\xC3\xA9llo <&> \xE4\xB8\xAD";

int write() {
    UserDefaults& d = UserDefaults::standardUserDefaults();
    bool ok = d.setBoolForKey("flag", true);
    ok &= d.setIntegerForKey("count", 120);
    ok &= d.setIntegerForKey("big", -(int64_t{1} << 40));
    ok &= d.setFloatForKey("ratio", 0.1f);
    ok &= d.setDoubleForKey("precise", 0.1);
    ok &= d.setStringForKey("name", kText);
    ok &= d.setDataForKey("blob", kBlob, sizeof kBlob);
    ok &= d.setIntegerForKey("gone", 1);
    ok &= d.removeObjectForKey("gone");
    // The end of the turn writes; no synchronize and no destructors after it.
    ember::host::RunLoop::main().endTurn();
    std::fflush(stdout);
    std::_Exit(ok ? 0 : 1);
}

int read() {
    UserDefaults& d = UserDefaults::standardUserDefaults();
    int failures = 0;
    auto check = [&](bool ok, const char* what) {
        if (!ok) {
            std::printf("mismatch: %s\n", what);
            ++failures;
        }
    };
    check(d.boolForKey("flag"), "flag");
    check(d.objectForKey("flag") && d.objectForKey("flag")->isBoolean(), "flag kind");
    check(d.integerForKey("count") == 120, "count");
    check(d.objectForKey("count") && d.objectForKey("count")->isInteger(), "count kind");
    check(d.integerForKey("big") == -(int64_t{1} << 40), "big");
    check(d.floatForKey("ratio") == 0.1f, "ratio");
    check(d.doubleForKey("precise") == 0.1, "precise");
    check(d.stringForKey("name") == std::string(kText), "name");
    const auto blob = d.dataForKey("blob");
    check(blob && blob->size() == sizeof kBlob && std::memcmp(blob->data(), kBlob, sizeof kBlob) == 0,
          "blob");
    check(!d.objectForKey("gone"), "gone");
    std::printf("%s\n", failures ? "FAILED" : "OK");
    return failures ? 1 : 0;
}

int count(long n) {
    UserDefaults& d = UserDefaults::standardUserDefaults();
    for (long i = 1; i <= n; ++i) {
        if (!d.setIntegerForKey("counter", i)) return 1;
        ember::host::RunLoop::main().endTurn();
        std::printf("%ld\n", i);
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (!ember::host::applyDataFolderOption(argc, argv)) {
        std::fprintf(stderr, "usage: %s --data=DIR write|read|count N\n", argv[0]);
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "write") == 0) return write();
        if (std::strcmp(argv[i], "read") == 0) return read();
        if (std::strcmp(argv[i], "count") == 0 && i + 1 < argc)
            return count(std::strtol(argv[i + 1], nullptr, 10));
    }
    std::fprintf(stderr, "usage: %s --data=DIR write|read|count N\n", argv[0]);
    return 2;
}
