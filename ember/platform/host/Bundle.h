#pragma once

#include <mutex>
#include <string>

namespace ember::host {

// The application bundle: the folder that holds the application's resources.
//
// The root is, in this order: what a test or the program set, the command-line option
// --resources=DIR (or --resources DIR), the environment variable EMBER_RESOURCES, and by default the
// folder "Resources" next to the executable.
class Bundle {
public:
    static Bundle& mainBundle();

    Bundle() = default;
    explicit Bundle(std::string resourcePath);

    // The resource root, without a trailing slash.
    std::string resourcePath() const;
    void setResourcePath(const std::string& path);

    // Takes the root from --resources and removes the option from argv; true when it was given.
    bool setResourcePathFromArguments(int& argc, char** argv);

    // root/directory/name(.type) when that file or folder exists (names are case-sensitive), else "".
    // An empty type leaves the name as it is; an empty directory means the root itself.
    std::string pathForResource(const std::string& name, const std::string& type,
                                const std::string& directory = std::string()) const;

    // EMBER_RESOURCES, else the "Resources" folder next to the running executable.
    static std::string defaultResourcePath();
    // The folder of the running executable (from /proc/self/exe), "" when it cannot be read.
    static std::string executableDirectory();

private:
    mutable std::mutex _mutex;
    mutable std::string _resourcePath;
    mutable bool _resolved = false;
};

}  // namespace ember::host
