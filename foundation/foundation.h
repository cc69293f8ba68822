// The foundation library's public interface.
#pragma once

#include "foundation/array.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/native.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "foundation/typeinfo.h"
#include "foundation/value.h"
