// Host exception interface: what host components throw on failure.
#pragma once

#include <exception>
#include <string>

class IUserException : public std::exception {
public:
    IUserException(std::string identifier, std::string message);
    ~IUserException() override;

    // Three colon-separated fields, e.g. "KORVEX:symIndefFactor:solveError".
    const std::string& identifier() const noexcept;
    const std::string& message() const noexcept;
    const char* what() const noexcept override;

private:
    std::string identifier_;
    std::string message_;
};
