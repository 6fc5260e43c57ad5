// The compiled peer of the batch speed script: the same dialog written as a C++ programmer would
// write it with the language's ordinary streams. The title, the log question and the file name,
// then pairs until 0 0: the prompt, the result on the console, the echo and the result in the log.
// Reading from std::cin flushes std::cout first (the two are tied), so every prompt and result
// reaches the console before the next read, as a dialog must; the log is an std::ofstream with its
// own buffer. The estimate is the formula in double precision with the C library's functions: a
// peer for the time, not for the bits.
//
// Usage: batch_peer < session
#include <cmath>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <string>

namespace {

constexpr double k_degrees_to_radians = 0.017453292519943295;

double estimate(double beamwidth, double theta) {
    const double aiming = 10.0 * std::log10(1.0 / std::sin(theta * k_degrees_to_radians));
    const double b = beamwidth - beamwidth * beamwidth * 0.0027;
    return 10.0 * std::log10(101.0 / b) + aiming;
}

} // namespace

int main() {
    std::cout << "Omnidirectional directivity from beamwidth\r\n";
    std::cout << "Generate output file?  ";
    std::string answer;
    if (!std::getline(std::cin, answer))
        return 1;
    std::ofstream log;
    if (answer.find_first_of("yY") != std::string::npos) {
        std::cout << "Enter file  ";
        std::string name;
        if (!std::getline(std::cin, name))
            return 1;
        log.open(name, std::ios::out | std::ios::trunc);
        if (!log) {
            std::cerr << "batch_peer: cannot open " << name << '\n';
            return 1;
        }
        log << "\r\n Omnidirectional directivity from beamwidth\r\n\r\n";
    }
    std::cout << std::fixed << std::setprecision(2);
    log << std::fixed << std::setprecision(2);
    for (;;) {
        std::cout << "Enter beamwidth, pointing (Theta) (0 terminates)  ";
        double beamwidth = 0.0;
        double theta = 0.0;
        if (!(std::cin >> beamwidth >> theta))
            return 1;
        if (beamwidth == 0.0 && theta == 0.0)
            break;
        const double d = estimate(beamwidth, theta);
        std::cout << "Omni pattern directivity:" << std::setw(11) << d << "\r\n";
        if (log.is_open()) {
            log << " Omnidirectional beamwidth: " << std::setw(8) << beamwidth
                << " Pointing (Theta): " << std::setw(8) << theta << "\r\n";
            log << " Omni pattern directivity:  " << std::setw(10) << d << "\r\n";
        }
    }
    std::cout << "Stop - Program terminated.\r\n";
    if (log.is_open()) {
        log.close();
        if (log.fail())
            return 1;
    }
    return 0;
}
