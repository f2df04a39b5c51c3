-- The particle library: run once in every new particle script state, before
-- the renderer's members and the description. A description's expressions
-- are not computed here: arithmetic on values and members builds trees
-- {cmd = operator, params = operands}, and Init and Anim hand the trees to
-- the program's compiler (CompileParam), which appends their instructions
-- to the init or the anim stream.

kBlendNormal = 0
kBlendOpaque = 1
kBlendAdditiveAlpha = 2
kBlendSubtractive = 3
kBlendMultiplicative = 4
kBlendMode = "blendmode"

-- A tree node: an operator name over a list of operands.
function CreateValue( name, args )
  local value = { cmd = name, params = args }
  setmetatable( value, ValueMT )
  return value
end

-- The arithmetic and comparison metamethods shared by values and members.
local function AddOperators( mt )
  mt.__add = function( a, b ) return CreateValue( "add", { a, b } ) end
  mt.__sub = function( a, b ) return CreateValue( "sub", { a, b } ) end
  mt.__mul = function( a, b ) return CreateValue( "mul", { a, b } ) end
  mt.__div = function( a, b ) return CreateValue( "div", { a, b } ) end
  mt.__unm = function( a ) return CreateValue( "unm", { a } ) end
  mt.__lt = function( a, b ) return CreateValue( "lt", { a, b } ) end
  mt.__le = function( a, b ) return CreateValue( "le", { a, b } ) end
end

ValueMT = {}
AddOperators( ValueMT )
ValueMT.__index = function( value, key )
  if type( key ) == "number" then
    return CreateValue( "vindex", { value, key } )
  end
  return ValueMT[ key ]
end

AddOperators( ParticleMemberMT )
ParticleMemberMT.__index = function( member, key )
  if type( key ) == "number" then
    local base = GetParticleMemberParts( member )
    return CreateValue( "index", { base, key } )
  end
  return ParticleMemberMT[ key ]
end

-- Compiles each operand of the list in order; returns the list of their
-- sizes.
function CompileParameters( t )
  local sizes = {}
  table.foreachi( t, function( i, v ) sizes[ i ] = CompileParam( v ) end )
  return sizes
end

-- member:Init( value ) and member:Anim( value ): the member takes the value
-- when a particle is made, or on every frame.
local function Assign( member, p )
  local base, size = GetParticleMemberParts( member )
  CompileParameters( { CreateValue( "assign", { p, base, size } ) } )
end

ParticleMemberMT.Init = function( member, p )
  Assign( member, p )
  AccumulateInitStream()
end

ParticleMemberMT.Anim = function( member, p )
  Assign( member, p )
  AccumulateAnimStream()
end

function fGreater( a, b ) return fLess( b, a ) end
function fGreaterEqual( a, b ) return fLessEqual( b, a ) end

-- A statement (a tree with no value, such as fDebug) for either stream.
function Init( statement )
  CompileParameters( { statement } )
  AccumulateInitStream()
end

function Anim( statement )
  CompileParameters( { statement } )
  AccumulateAnimStream()
end

function Spawn( num )
  CreateParticles( num )
  Create()
end

-- Lists of operands that take part in arithmetic.
local function List( t )
  setmetatable( t, ValueMT )
  return t
end

function Value( x ) return List( { x } ) end
function Vec2( x, y ) return List( { x, y } ) end
function Vec3( x, y, z ) return List( { x, y, z } ) end
function Color( r, g, b, a ) return List( { r, g, b, a } ) end

function SetBlendMode( mode )
  SetRendererOption1( kBlendMode, mode )
end

-- A function of (particles per second, milliseconds) that answers how many
-- particles to make now; what is left over carries to the next call.
function NewParticleGenerator()
  local a = 0
  local generator = function( pps, ms )
    a = a + ms
    local n = math.floor( a / 1000 * pps )
    a = a - math.floor( n * 1000 / pps )
    return n
  end
  ParticlesPerSecond = generator
  return generator
end

-- A function of elapsed seconds that answers true once the time has run
-- out (on the call after).
function NewTimeout( seconds )
  local d = seconds
  return function( s )
    if d < 0 then
      return true
    end
    d = d - s
    return false
  end
end

function SetTexture( texture )
  _SetTexture( texture )
end

function RequireVelocity()
  if not pVelocity then
    pVelocity = Allocate( 2 )
  end
end

function SetUpGravity( accel )
  RequireVelocity()
  pVelocity:Anim( pVelocity + fTimeScale( Vec2( 0, accel ) ) )
end

-- A description replaces it.
function Update()
end

-- Stand-ins for an effect editor's controls: each gives its default.
function GUI_Slider( default ) return default end
function GUI_Texture( default ) return default end
function GUI_Select( default ) return default end
function GUI_PickTexture( default ) return default end
function GUI_Graph( t ) return t end
function GUI_ColorPick( r, g, b, a ) return r, g, b, a end
