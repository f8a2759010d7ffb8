#pragma once

#include <string>

namespace ember {

// The text face of nodes that show a string.
class LabelProtocol {
public:
    virtual ~LabelProtocol() = default;

    virtual void setString(const std::string& label) = 0;
    virtual const std::string& getString() const = 0;
};

}  // namespace ember
