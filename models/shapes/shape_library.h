// The start-up shape library: display-list families built once from fixed seeds.
#pragma once

void build_shape_lists();
