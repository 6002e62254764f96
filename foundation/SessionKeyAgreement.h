#pragma once
// The Diffie-Hellman exchange by which a session with a peer other than the
// local machine agrees its key (request 4102), split into a client half and a
// server half that work on packets, so that a session (or a test) can drive
// them over any transport.
//
//   request body: int32 sign of A (1 or 255), int32 limb count k, k limbs
//   reply body (result 0): int32 level; for levels 1 to 3 also int32 sign of
//     B (its low byte counts), int32 limb count m, m limbs
//
// Limbs are TGInt's 31-bit limbs, 4 bytes each, least significant first. The
// session key is the shared secret's limbs, 4 little-endian bytes per limb,
// least significant limb first. The exchange is not authenticated.
#include "foundation/Exception.h"
#include "foundation/GInt.h"

#include <QByteArray>

class TPacket;

// The request code of the key agreement.
inline constexpr qint16 KeyAgreementRequestCode = 4102;
// The reply room the client offers.
inline constexpr qint32 KeyAgreementReplySize = 1;
// The most limbs a public value may have (the modulus has 33).
inline constexpr qint32 MaxKeyAgreementLimbs = 64;

// A public value outside 2..p-2 (it would make the key guessable), or a
// malformed one. Truncated values raise EPacketReadError.
class EKeyAgreementError : public Exception {
public:
    using Exception::Exception;
};

// The public parameters, the same on both sides: the base g (120 decimal
// digits, 398 bits) and the modulus p (a safe prime of 300 decimal digits,
// 995 bits); g generates the subgroup of prime order (p - 1) / 2.
const TGInt& SessionKeyBase();
const TGInt& SessionKeyModulus();

// The secret exponent of one side: 5 limbs of 28 random bits, the top one
// not zero.
TGInt NewSessionKeyExponent();

// sign, limb count, limbs.
void WriteKeyAgreementValue(TPacket& packet, const TGInt& value);
// Reads what WriteKeyAgreementValue wrote and checks it is a usable public
// value (positive, 2..p-2).
TGInt ReadKeyAgreementValue(TPacket& packet);
QByteArray SessionKeyBytes(const TGInt& secret);

struct TSessionAgreement {
    int Level = 0;  // 0 to 3
    QByteArray Key; // empty at level 0
};

class TClientKeyAgreement {
public:
    TClientKeyAgreement() : TClientKeyAgreement(NewSessionKeyExponent()) {}
    explicit TClientKeyAgreement(TGInt exponent);

    const TGInt& PublicValue() const { return public_; }
    // The body of request 4102.
    void WriteRequest(TPacket& body) const;
    // The reply of a request that answered 0: the level (an unknown one is
    // 0) and, for levels 1 to 3, the key made from the server's value.
    TSessionAgreement ReadReply(TPacket& reply) const;

private:
    TGInt exponent_;
    TGInt public_;
};

class TServerKeyAgreement {
public:
    // The level this server answers with (an unknown one answers 0).
    explicit TServerKeyAgreement(int level) : TServerKeyAgreement(level, NewSessionKeyExponent()) {}
    TServerKeyAgreement(int level, TGInt exponent);

    // Reads the client's value from the request body and writes the reply
    // body; returns what both sides then use.
    TSessionAgreement Answer(TPacket& request, TPacket& reply) const;

private:
    int level_;
    TGInt exponent_;
};
