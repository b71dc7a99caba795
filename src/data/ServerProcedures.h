#pragma once
// The stored procedures of the card send that the delivered dictionary registers, all exported by the
// procedure library libAdsTalvexProcs.so, with their parameter columns.
#include "platform/ads/Dictionary.h"

#include <QList>

inline constexpr const char* kProcedureLibraryFile = "libAdsTalvexProcs.so";

QList<ads::TAdsProcedureDef> TalvexProcedureDefinitions();
