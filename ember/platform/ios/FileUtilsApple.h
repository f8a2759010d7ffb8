#pragma once

#include <optional>
#include <string>

#include "ember/core/FileUtils.h"
#include "ember/platform/host/PlistObject.h"

namespace ember {

namespace host {
class Bundle;
}

// The file utilities of the platform: resources come from the application bundle, the writable folder
// is the user's Documents folder, and property lists are read (XML and binary) and written (XML).
class FileUtilsApple : public FileUtils {
public:
    // The file utilities' instance factory, which the platform's bindings install.
    static FileUtils* create();

    FileUtilsApple();
    ~FileUtilsApple() override;

    std::string getWritablePath() const override;

    ValueMap getValueMapFromFile(const std::string& filename) override;
    ValueMap getValueMapFromData(const char* filedata, int filesize) override;
    ValueVector getValueVectorFromFile(const std::string& filename) override;
    bool writeToFile(const ValueMap& dict, const std::string& fullPath) override;
    bool writeValueMapToFile(const ValueMap& dict, const std::string& fullPath) override;
    bool writeValueVectorToFile(const ValueVector& vecData, const std::string& fullPath) override;

    bool removeDirectory(const std::string& dirPath) override;

protected:
    bool isFileExistInternal(const std::string& filePath) const override;
    std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                   const std::string& filename) const override;

private:
    // The file's property list found through the search paths (a missing file logged when
    // reporting is on); `fullPath` receives where it was found.
    std::optional<host::PlistObject> readPropertyList(const std::string& filename, std::string* fullPath);

    host::Bundle* _bundle;
};

}  // namespace ember
