// The real program with its web and room connections routed to the loopback test service, for
// the tests that run several programs in one room. Only a test build can point the program at
// another server: the routes are set here, in code, never by the program's own options.
#include <string>
#include <vector>

#include "collab.h"
#include "main.h"
#include "service/service_fixture.h"

int main(int argc, char** argv) {
    const service::Info& info = service::test_service();
    collab::set_test_route(service::route_for(info, info.room_port));
    return main_::main(std::vector<std::string>(argv, argv + argc));
}
