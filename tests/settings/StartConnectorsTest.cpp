// Two devices stored on one connector: the start asks as the settings pages
// do when they load, in their order (joysticks, KZD-1, PMD-30, PMD-32,
// printer); Yes switches the device already there off, No the new one.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <string>
#include <vector>

#include "shell/settings/logic/StartSettings.h"

namespace {

// One start-up scenario: answers go in order to the questions asked, and the later fields say what
// should stay connected afterwards.
struct Case {
    const char* name;
    const char* devices;  // the Controls and Storages sections and the Printer element
    std::vector<bool> answers;
    // What stays connected afterwards.
    bool joyK3, joyK4, kzd, pmd30, pmd32;
    PrinterType printer;
    std::vector<std::string> asked;  // connector names of the questions, in order
};

// K3 is GPIO0 and K4 is GPIO1. In "three on K3" the first Yes drops the joystick for KZD-1 and the
// second drops KZD-1 for PMD-32, so only PMD-32 is left. In "each on its own connector" the
// joystick on K4 and both disk units raise no question.
const Case kCases[] = {
    {"joystick and KZD-1 on K3, Yes", "<Controls><Joystick><Gpio0 connected='true'/></Joystick></Controls>"
                                      "<Storages><KZD-1 connected='true' port='gpio0'/></Storages>",
     {true}, false, false, true, false, false, PrinterType::None, {"K3 (GPIO0)"}},
    {"joystick and KZD-1 on K3, No", "<Controls><Joystick><Gpio0 connected='true'/></Joystick></Controls>"
                                     "<Storages><KZD-1 connected='true' port='gpio0'/></Storages>",
     {false}, true, false, false, false, false, PrinterType::None, {"K3 (GPIO0)"}},
    {"joystick and KZD-1 on K4", "<Controls><Joystick><Gpio1 connected='true'/></Joystick></Controls>"
                                 "<Storages><KZD-1 connected='true' port='gpio1'/></Storages>",
     {true}, false, false, true, false, false, PrinterType::None, {"K4 (GPIO1)"}},
    {"each on its own connector", "<Controls><Joystick><Gpio1 connected='true'/></Joystick></Controls>"
                                  "<Storages><PMD-30 connected='true'/><PMD-32 connected='true'/></Storages>"
                                  "<Printer type='none'/>",
     {}, false, true, false, true, true, PrinterType::None, {}},
    {"disk unit and plotter, No", "<Storages><PMD-32 connected='true'/></Storages><Printer type='bt100'/>",
     {false}, false, false, false, false, true, PrinterType::None, {"K3 (GPIO0)"}},
    {"disk unit and plotter, Yes", "<Storages><PMD-32 connected='true'/></Storages><Printer type='bt100'/>",
     {true}, false, false, false, false, false, PrinterType::Bt100, {"K3 (GPIO0)"}},
    {"joystick and XY 41xx on K4", "<Controls><Joystick><Gpio1 connected='true'/></Joystick></Controls>"
                                   "<Printer type='xy41xx'/>",
     {false}, false, true, false, false, false, PrinterType::None, {"K4 (GPIO1)"}},
    // The printer page's first load puts a Centronics printer on K3, whatever its port.
    {"Centronics printer", "<Controls><Joystick><Gpio0 connected='true'/></Joystick></Controls>"
                           "<Printer type='centronics' port='ims2'/>",
     {true}, false, false, false, false, false, PrinterType::Centronics, {"K3 (GPIO0)"}},
    {"three on K3", "<Controls><Joystick><Gpio0 connected='true'/></Joystick></Controls>"
                    "<Storages><KZD-1 connected='true' port='gpio0'/><PMD-32 connected='true'/></Storages>",
     {true, true}, false, false, false, false, true, PrinterType::None, {"K3 (GPIO0)", "K3 (GPIO0)"}},
};

// Each case loads its own document and a host whose callback records the connector of each
// question.
TEST(StartSettings, DevicesOnOneConnectorAskInTheOrderThePagesLoad) {
    for (const Case& c : kCases) {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string((std::string("<Orvik>") + c.devices + "</Orvik>").c_str())) << c.name;
        std::vector<std::string> asked;
        size_t next = 0;
        StartHost host;
        host.connectorTaken = [&](const std::string& connector, const std::string&) {
            asked.push_back(connector);
            // Questions beyond the scripted answers are answered No; the second argument is not
            // looked at.
            return next < c.answers.size() && c.answers[next++];
        };
        // The second argument is passed as nullptr.
        const MachineSettings v = StartSettings(doc.document_element(), nullptr, host).value;
        EXPECT_EQ(asked, c.asked) << c.name;
        EXPECT_EQ(v.joystick.connected[0], c.joyK3) << c.name;
        EXPECT_EQ(v.joystick.connected[1], c.joyK4) << c.name;
        EXPECT_EQ(v.kzd1.connected, c.kzd) << c.name;
        EXPECT_EQ(v.pmd30.connected, c.pmd30) << c.name;
        EXPECT_EQ(v.pmd32.connected, c.pmd32) << c.name;
        EXPECT_EQ(v.printer.type, c.printer) << c.name;
    }
}

// Without anyone to ask, the device already there stays.
TEST(StartSettings, NoOneToAskKeepsTheFirst) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string("<Orvik><Storages><PMD-32 connected='true'/></Storages><Printer type='bt100'/></Orvik>"));
    // A default StartHost sets no connectorTaken callback, and the plotter ends as None.
    const MachineSettings v = StartSettings(doc.document_element(), nullptr, StartHost()).value;
    EXPECT_TRUE(v.pmd32.connected);
    EXPECT_EQ(v.printer.type, PrinterType::None);
}

}  // namespace
