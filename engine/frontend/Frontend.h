#pragma once

// The language front end: syntax trees and the parser.
#include "frontend/VExpression.h"
#include "frontend/VParser.h"
#include "frontend/VStatement.h"
#include "frontend/VToken.h"
