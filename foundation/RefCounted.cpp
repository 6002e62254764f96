/*
 * Holds the shared base's virtual destructor, defined out of line.
 */
#include "foundation/RefCounted.h"

TRefCntObject::~TRefCntObject() = default;
