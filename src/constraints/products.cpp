// Products, residuals and single rows of the five constraint blocks. Each
// residual calls its block's product through the virtual table, so a derived
// class that overrides a product changes the residual (and the violation) too.
#include "dorvutil/constraints.h"

OPTMatrix<double> LinearConstraint::Ax(const OPTMatrix<double>& x) { return A * x; }
OPTMatrix<double> LinearConstraint::Aconstr(const OPTMatrix<double>& x) { return Ax(x) - b; }
OPTMatrix<double> LinearConstraint::ARow(std::uint64_t row) { return A.getRow(row); }

OPTMatrix<double> LinearConstraint::Aeqx(const OPTMatrix<double>& x) { return Aeq * x; }
OPTMatrix<double> LinearConstraint::Aeqconstr(const OPTMatrix<double>& x) { return Aeqx(x) - beq; }
OPTMatrix<double> LinearConstraint::AeqRow(std::uint64_t row) { return Aeq.getRow(row); }

OPTMatrix<double> LinearConstraint::Afixedx(const OPTMatrix<double>& x) { return Afixed * x; }
OPTMatrix<double> LinearConstraint::Afixedconstr(const OPTMatrix<double>& x) {
    return Afixedx(x) - bfixed;
}
OPTMatrix<double> LinearConstraint::AfixedRow(std::uint64_t row) { return Afixed.getRow(row); }

OPTMatrix<double> LinearConstraint::Albx(const OPTMatrix<double>& x) { return Alb * x; }
OPTMatrix<double> LinearConstraint::Albconstr(const OPTMatrix<double>& x) { return Albx(x) - blb; }
OPTMatrix<double> LinearConstraint::AlbRow(std::uint64_t row) { return Alb.getRow(row); }

OPTMatrix<double> LinearConstraint::Aubx(const OPTMatrix<double>& x) { return Aub * x; }
OPTMatrix<double> LinearConstraint::Aubconstr(const OPTMatrix<double>& x) { return Aubx(x) - bub; }
OPTMatrix<double> LinearConstraint::AubRow(std::uint64_t row) { return Aub.getRow(row); }
