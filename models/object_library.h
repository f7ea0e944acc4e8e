// The object library and every level-independent list and texture built on the first frame.
#pragma once

void build_model_library();
