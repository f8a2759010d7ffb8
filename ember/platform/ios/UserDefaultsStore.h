#pragma once

#include "ember/core/PreferencesStore.h"

namespace ember {

// The user-preferences store's backend: the host's standard user defaults (asked for on every call,
// so that a store the host starts again is the one used) and the host's caches folder.
class UserDefaultsStore : public PreferencesStore {
public:
    bool hasValue(const std::string& key) const override;
    bool readBool(const std::string& key, bool* value) const override;
    bool readInteger(const std::string& key, int* value) const override;
    bool readFloat(const std::string& key, float* value) const override;
    bool readDouble(const std::string& key, double* value) const override;
    bool readString(const std::string& key, std::string* value) const override;
    bool readData(const std::string& key, std::vector<unsigned char>* value) const override;

    bool writeBool(const std::string& key, bool value) override;
    bool writeInteger(const std::string& key, int value) override;
    bool writeFloat(const std::string& key, float value) override;
    bool writeDouble(const std::string& key, double value) override;
    bool writeString(const std::string& key, const std::string& value) override;
    bool writeData(const std::string& key, const void* bytes, size_t size) override;
    bool remove(const std::string& key) override;
    bool synchronize() override;
    void performAfterNextSave(std::function<void(bool saved)> done) override;

    std::string cachesFolder() const override;
};

}  // namespace ember
