// The foundation library's public interface.
#pragma once

#include "foundation/array.h"
#include "foundation/convert.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/locale.h"
#include "foundation/name.h"
#include "foundation/native.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/record.h"
#include "foundation/set.h"
#include "foundation/string.h"
#include "foundation/string_convert.h"
#include "foundation/string_split.h"
#include "foundation/typeinfo.h"
#include "foundation/value.h"
