// The processes a program's factor objects work on. A program's main creates
// one session before anything else and keeps it until it returns:
//
//     int main(int argc, char** argv) {
//         dorvhost::ParallelSession session(argc, argv);
//         ...
//
// Built on MPI MUMPS (DORV_MPI), the session starts MPI; under `mpirun -np N`
// only rank 0 returns from the constructor and runs the program, while ranks
// 1..N-1 join every analysis, factorisation, solve and release that rank 0's
// factor objects issue, and leave when its session ends. In the sequential
// build the session does nothing. A process of the run that dies or fails
// ends the whole run with an error on rank 0's standard error.
#pragma once

namespace dorvhost {

class ParallelSession {
public:
    ParallelSession(int& argc, char**& argv);
    ~ParallelSession();
    ParallelSession(const ParallelSession&) = delete;
    ParallelSession& operator=(const ParallelSession&) = delete;

    // Processes the factor objects work on (1 in the sequential build).
    int processes() const noexcept { return processes_; }

private:
    int processes_ = 1;
};

}  // namespace dorvhost
