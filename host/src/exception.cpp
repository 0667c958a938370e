#include "hxexception.h"

IUserException::IUserException(std::string identifier, std::string message)
    : identifier_(std::move(identifier)), message_(std::move(message)) {}

IUserException::~IUserException() = default;

const std::string& IUserException::identifier() const noexcept { return identifier_; }
const std::string& IUserException::message() const noexcept { return message_; }
const char* IUserException::what() const noexcept { return message_.c_str(); }
