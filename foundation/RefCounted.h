#pragma once
// Reference-counted objects are held by std::shared_ptr throughout the
// suite: every holder keeps one std::shared_ptr, "freeing" an object means
// dropping one's own shared_ptr, and the object is destroyed with the last
// one. Holders that must not keep an object alive (the timer's event list,
// the job server seen from its threads) keep a std::weak_ptr.
//
// TRefCntObject is the polymorphic base of the suite's shared objects: it
// lets an object hand out further references to itself.
#include <memory>

class TRefCntObject : public std::enable_shared_from_this<TRefCntObject> {
public:
    TRefCntObject() = default;
    TRefCntObject(const TRefCntObject&) = delete;
    TRefCntObject& operator=(const TRefCntObject&) = delete;
    virtual ~TRefCntObject();

    // Another reference to this object, as its own class; empty when the
    // object is not held by a shared_ptr (created on the stack, or being
    // destroyed).
    template <class T = TRefCntObject>
    std::shared_ptr<T> Ref()
    {
        return std::dynamic_pointer_cast<T>(weak_from_this().lock());
    }
};
