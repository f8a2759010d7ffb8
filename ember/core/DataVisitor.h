#pragma once

namespace ember {

class StringObject;
class ArrayObject;

// One visit per object wrapper kind; wrappers call the matching one from acceptVisitor.
class DataVisitor {
public:
    virtual ~DataVisitor() = default;
    virtual void visit(const StringObject* string) = 0;
    virtual void visit(const ArrayObject* array) = 0;
};

}  // namespace ember
