#pragma once

namespace ember {

class __String;
class __Array;

// One visit per object wrapper kind; wrappers call the matching one from acceptVisitor.
class DataVisitor {
public:
    virtual ~DataVisitor() = default;
    virtual void visit(const __String* string) = 0;
    virtual void visit(const __Array* array) = 0;
};

}  // namespace ember
