#include "scenery/tabela.h"

namespace resort {

RESORT_REGISTER_COMPONENT(Tabela);

}  // namespace resort
