#pragma once
// The common base of the console's named interfaces. Interfaces are held by
// std::shared_ptr; asking an object for another of its interfaces is a
// std::dynamic_pointer_cast (or dynamic_cast for a plain pointer), which
// gives null when the object lacks it.
class IInterface {
public:
    virtual ~IInterface() = default;
};
