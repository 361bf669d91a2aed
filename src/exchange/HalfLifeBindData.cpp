/*
 * Keeps the program's single bind data, built on first use.
 */
#include "exchange/HalfLifeBindData.h"

CHalfLifeBindData& HalfLifeBindData() {
    static CHalfLifeBindData data;
    return data;
}
