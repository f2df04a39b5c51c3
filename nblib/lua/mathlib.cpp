// The math library; it also sets the global "__pow", which the machine
// calls for `^' on numeric strings.
#include <math.h>
#include <stdlib.h>

#include "nblib/lua/lauxlib.h"
#include "nblib/lua/lualib.h"

namespace {

// Each use defines a one-argument library function. A non-number first argument raises through
// luaL_checknumber; otherwise the expression, written in terms of x, is pushed as the single
// result.
#define NB_MATH_1(Name, expr)                       \
    int Name(lua_State* L) {                        \
        lua_Number x = luaL_checknumber(L, 1);      \
        lua_pushnumber(L, (expr));                  \
        return 1;                                   \
    }

NB_MATH_1(Abs, fabs(x))
NB_MATH_1(Sin, sin(x))
NB_MATH_1(Cos, cos(x))
NB_MATH_1(Tan, tan(x))
NB_MATH_1(ASin, asin(x))
NB_MATH_1(ACos, acos(x))
NB_MATH_1(ATan, atan(x))
NB_MATH_1(Ceil, ceil(x))
NB_MATH_1(Floor, floor(x))
NB_MATH_1(Sqrt, sqrt(x))
NB_MATH_1(Log, log(x))
NB_MATH_1(Log10, log10(x))
NB_MATH_1(Exp, exp(x))
NB_MATH_1(Deg, x * (180.0 / M_PI))
NB_MATH_1(Rad, x * (M_PI / 180.0))

int ATan2(lua_State* L) {
    // The first argument is the y coordinate, as atan2 takes it: atan2(1, 0) gives pi/2.
    lua_pushnumber(L, atan2(luaL_checknumber(L, 1), luaL_checknumber(L, 2)));
    return 1;
}

int Mod(lua_State* L) {
    // fmod keeps the sign of the dividend, so mod(-7, 3) gives -1, not 2.
    lua_pushnumber(L, fmod(luaL_checknumber(L, 1), luaL_checknumber(L, 2)));
    return 1;
}

int Pow(lua_State* L) {
    lua_pushnumber(L, pow(luaL_checknumber(L, 1), luaL_checknumber(L, 2)));
    return 1;
}

int FrExp(lua_State* L) {
    int e;
    // Returns the mantissa in [0.5, 1) and the power of two: frexp(8) gives 0.5 and 4.
    lua_pushnumber(L, frexp(luaL_checknumber(L, 1), &e));
    lua_pushnumber(L, e);
    return 2;
}

int LdExp(lua_State* L) {
    // The exponent argument is read with luaL_checkint, so a fractional exponent is reduced to an
    // int before ldexp sees it.
    lua_pushnumber(L, ldexp(luaL_checknumber(L, 1), luaL_checkint(L, 2)));
    return 1;
}

// The least of the numeric arguments, or with `greatest` the greatest.
int Extreme(lua_State* L, bool greatest) {
    // With no arguments, luaL_checknumber on index 1 raises. With one argument that argument is
    // returned. A NaN after the first argument never replaces best, because every comparison with
    // it is false.
    int n = lua_gettop(L);
    lua_Number best = luaL_checknumber(L, 1);
    for (int i = 2; i <= n; i++) {
        lua_Number d = luaL_checknumber(L, i);
        if (greatest ? d > best : d < best) best = d;
    }
    lua_pushnumber(L, best);
    return 1;
}

int Min(lua_State* L) {
    return Extreme(L, false);
}

int Max(lua_State* L) {
    return Extreme(L, true);
}

int Random(lua_State* L) {
    // the C library's generator, as scripts seeded through randomseed expect
    lua_Number r = (lua_Number)(rand() % RAND_MAX) / (lua_Number)RAND_MAX;
    // Taking rand() modulo RAND_MAX turns a result of RAND_MAX into 0, so r lies in [0, 1) and
    // floor(r * u) never reaches u. For example, random(6) gives 1 through 6.
    switch (lua_gettop(L)) {
        case 0:
            lua_pushnumber(L, r);
            break;
        case 1: {
            int u = luaL_checkint(L, 1);
            luaL_argcheck(L, 1 <= u, 1, "interval is empty");
            lua_pushnumber(L, floor(r * u) + 1);
            break;
        }
        case 2: {
            int l = luaL_checkint(L, 1);
            int u = luaL_checkint(L, 2);
            luaL_argcheck(L, l <= u, 2, "interval is empty");
            // The width u - l + 1 is computed in double, so it cannot overflow int. For l = 3 and
            // u = 5, floor(r * 3) falls in 0..2, and the result in 3..5.
            lua_pushnumber(L, floor(r * ((lua_Number)u - l + 1)) + l);
            break;
        }
        default:
            // Only zero, one or two arguments are accepted; any other count raises.
            return luaL_error(L, "wrong number of arguments");
    }
    return 1;
}

int RandomSeed(lua_State* L) {
    // The seed goes through luaL_checkint and is then converted to unsigned, so a negative seed
    // wraps.
    srand((unsigned int)luaL_checkint(L, 1));
    return 0;
}

// The NULL pair ends the list for luaL_openlib.
const luaL_reg kMathFuncs[] = {
    {"abs", Abs},     {"sin", Sin},       {"cos", Cos},     {"tan", Tan},       {"asin", ASin},
    {"acos", ACos},   {"atan", ATan},     {"atan2", ATan2}, {"ceil", Ceil},     {"floor", Floor},
    {"mod", Mod},     {"frexp", FrExp},   {"ldexp", LdExp}, {"sqrt", Sqrt},     {"min", Min},
    {"max", Max},     {"log", Log},       {"log10", Log10}, {"exp", Exp},       {"deg", Deg},
    {"rad", Rad},     {"random", Random}, {"randomseed", RandomSeed},           {"pow", Pow},
    {NULL, NULL},
};

}  // namespace

int luaopen_math(lua_State* L) {
    luaL_openlib(L, LUA_MATHLIBNAME, kMathFuncs, 0);
    lua_pushliteral(L, "pi");
    lua_pushnumber(L, M_PI);
    // The library table left by luaL_openlib sits below the pushed key and value, hence index -3.
    lua_settable(L, -3);
    lua_pushliteral(L, "__pow");
    lua_pushcfunction(L, Pow);
    // Unlike the other functions, __pow is stored in the globals table, not in the math table.
    lua_settable(L, LUA_GLOBALSINDEX);
    return 1;
}
